#pragma once

class ComponentRegistry;

/// Registers the match-flow parts (LevelController, Scoreboard, UIManager).
void RegisterMatchComponents(ComponentRegistry& registry);
