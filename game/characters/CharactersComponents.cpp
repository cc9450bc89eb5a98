/*
 * Hands the six character component types to the registry in a single call. A further component
 * type needs its own Register line and include before the registry knows it.
 */
#include "game/characters/CharactersComponents.h"

#include "game/characters/AnimationEvent.h"
#include "game/characters/EnemyController.h"
#include "game/characters/ObstaclePosition.h"
#include "game/characters/PlayerCollision.h"
#include "game/characters/PlayerController.h"
#include "game/characters/SmoothFollower.h"
#include "platform/core/Reflection.h"

void RegisterCharactersComponents(ComponentRegistry& r) {
  r.Register<PlayerController>();
  r.Register<AnimationEvent>();
  r.Register<EnemyController>();
  r.Register<ObstaclePosition>();
  r.Register<PlayerCollision>();
  r.Register<SmoothFollower>();
}
