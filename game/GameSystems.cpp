/*
 * Prepares an engine in one pass: layer table first, then the systems, then save grouping.
 */
#include "game/GameSystems.h"

#include <memory>

#include "game/GameLayers.h"
#include "game/persistence/Data_LoaderController.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/core/Engine.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Joystick.h"
#include "platform/navigation/NavigationSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/sdk/AdSettings.h"
#include "platform/sdk/HouseAdNetwork.h"
#include "platform/ui/UiSystem.h"

void AddGameSystems(Engine& engine, const AdSettings& ads) {
  // The result is not checked: Apply logs a failed load itself, and the systems are added all the
  // same.
  GameLayers::Apply(engine);
  InputSystem::Of(engine);
  Joystick::Of(engine);
  UiSystem::Of(engine);
  engine.AddSystem(std::make_unique<PhysicsWorld>());
  NavigationSystem::Of(engine);
  AnimationSystem::Of(engine);
  // The explicit type argument makes this the AdMediation system, with HouseAdNetwork as the
  // object behind it.
  engine.AddSystem<AdMediation>(std::make_unique<HouseAdNetwork>(ads));
  Data_LoaderController::GroupSavesBy(engine);
}
