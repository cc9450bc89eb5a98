/*
 * Adds the three match-flow component types to the registry it is given, one call for each type.
 */
#include "game/match/MatchComponents.h"

#include "game/match/LevelController.h"
#include "game/match/Scoreboard.h"
#include "game/match/UIManager.h"

void RegisterMatchComponents(ComponentRegistry& registry) {
  registry.Register<LevelController>();
  registry.Register<Scoreboard>();
  registry.Register<UIManager>();
}
