#pragma once
#include <memory>

#include "platform/core/Material.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

/// One build plot of the arena: where a build site is placed and which colour it gets.
struct Platform {
  Ref<GameObject> spawnPoint;                ///< its world position is where the site goes
  std::shared_ptr<Material> materialPlayer;  ///< its colour is the plot's colour

  static void Describe(TypeBuilder<Platform>& t) {
    t.Field("spawnPoint", &Platform::spawnPoint).Field("materialPlayer", &Platform::materialPlayer);
  }
};
