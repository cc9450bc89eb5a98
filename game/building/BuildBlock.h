#pragma once
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Vector3.h"

/// One block slot of a building: where a delivered brick goes and which template object shows it.
struct BuildBlock {
  Vector3 pos;         ///< slot position, local to the site [units]
  Vector3 rot;         ///< slot rotation, local Euler angles [degrees]
  Ref<GameObject> gm;  ///< the template's own block object for this slot

  static void Describe(TypeBuilder<BuildBlock>& t) {
    t.Field("pos", &BuildBlock::pos).Field("rot", &BuildBlock::rot).Field("gm", &BuildBlock::gm);
  }
};
