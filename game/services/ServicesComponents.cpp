/*
 * Registers the analytics and ads managers as component types with the registry it is given.
 */
#include "game/services/ServicesComponents.h"

#include "game/services/AdsManager.h"
#include "game/services/AnalyticsManager.h"
#include "platform/core/Reflection.h"

void RegisterServicesComponents(ComponentRegistry& registry) {
  registry.Register<AnalyticsManager>();
  registry.Register<AdsManager>();
}
