#pragma once

class ComponentRegistry;

/// Registers the parts defined in game/services (ads and analytics managers).
void RegisterServicesComponents(ComponentRegistry& registry);
