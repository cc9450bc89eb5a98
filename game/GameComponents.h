#pragma once

class ComponentRegistry;

/// Registers every part type a scene or template file may use: the engine's and the game's.
void RegisterGameComponents(ComponentRegistry& registry);
