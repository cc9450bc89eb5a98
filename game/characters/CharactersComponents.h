#pragma once
class ComponentRegistry;

/// Registers the character parts for scene files.
void RegisterCharactersComponents(ComponentRegistry& registry);
