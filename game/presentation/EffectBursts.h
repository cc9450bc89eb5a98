#pragma once
#include <unordered_map>

#include "platform/core/Object.h"

class Engine;
class ParticleBurst;
class SceneRenderer;

/// Turns the game's effect objects into particles: each ParticleBurst part bursts once when its
/// object appears, and again after it was hidden or destroyed and shown anew.
class EffectBursts {
 public:
  void Add(Engine& engine, SceneRenderer& scene);

 private:
  std::unordered_map<const ParticleBurst*, Ref<ParticleBurst>> seen;
};
