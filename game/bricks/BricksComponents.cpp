/*
 * Hands the caller's registry the five component types of the bricks game, one Register call per
 * type, and keeps no state of its own.
 */
#include "game/bricks/BricksComponents.h"

#include "game/bricks/Brick.h"
#include "game/bricks/BricksField.h"
#include "game/bricks/ColorsController.h"
#include "game/bricks/PlayerInventory.h"
#include "game/bricks/StairsTrigger.h"
#include "platform/core/Reflection.h"

void RegisterBricksComponents(ComponentRegistry& r) {
  r.Register<ColorsController>();
  r.Register<Brick>();
  r.Register<BricksField>();
  r.Register<PlayerInventory>();
  r.Register<StairsTrigger>();
}
