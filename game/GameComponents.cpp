/*
 * Fills one ComponentRegistry by passing it to each module's own registration function in turn,
 * platform modules before the game's, with Autopilot added directly by its type.
 */
#include "game/GameComponents.h"

#include "game/autopilot/Autopilot.h"
#include "game/bricks/BricksComponents.h"
#include "game/building/BuildingComponents.h"
#include "game/characters/CharactersComponents.h"
#include "game/match/MatchComponents.h"
#include "game/services/ServicesComponents.h"
#include "platform/animation/AnimationComponents.h"
#include "platform/core/Reflection.h"
#include "platform/navigation/NavigationComponents.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/ui/UiComponents.h"

void RegisterGameComponents(ComponentRegistry& r) {
  RegisterUiComponents(r);
  RegisterPhysicsComponents(r);
  RegisterNavigationComponents(r);
  RegisterAnimationComponents(r);
  RegisterBricksComponents(r);
  RegisterBuildingComponents(r);
  RegisterCharactersComponents(r);
  // Autopilot goes in by type rather than through a module function, which is why its own header
  // is included above.
  r.Register<Autopilot>();  // stands in for the player when a run is played automatically
  RegisterMatchComponents(r);
  RegisterServicesComponents(r);
}
