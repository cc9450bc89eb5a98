/*
 * Moves the obstacle to the field point returned for opaque white.
 */
#include "game/characters/ObstaclePosition.h"

#include "game/bricks/BricksField.h"
#include "platform/core/Transform.h"

void ObstaclePosition::Start() {
  transform->SetPosition(BricksField::Instance->GetPoint(Color{1, 1, 1, 1}));
}
