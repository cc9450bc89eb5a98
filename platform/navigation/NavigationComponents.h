#pragma once

class ComponentRegistry;

/// Registers the navigation parts (NavMeshAgent, NavMeshSource, NavMeshSettings) for scene files.
void RegisterNavigationComponents(ComponentRegistry& registry);
