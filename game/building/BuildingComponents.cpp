/*
 * Passes five component classes to the caller's registry as template arguments, so a further class
 * needs its own include and Register line here.
 */
#include "game/building/BuildingComponents.h"

#include "game/building/AnimationObject.h"
#include "game/building/Build.h"
#include "game/building/EffectsManager.h"
#include "game/building/ParticleBurst.h"
#include "game/building/SlicerPlanted.h"
#include "platform/core/Reflection.h"

void RegisterBuildingComponents(ComponentRegistry& r) {
  r.Register<Build>();
  r.Register<SlicerPlanted>();
  r.Register<EffectsManager>();
  r.Register<AnimationObject>();
  r.Register<ParticleBurst>();
}
