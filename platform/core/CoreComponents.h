#pragma once

class ComponentRegistry;

/// Registers the parts defined in platform/core (renderers, camera).
void RegisterCoreComponents(ComponentRegistry& registry);
