/*
 * Adds the three navigation component types to the caller's registry, one call per type, and keeps
 * no state itself.
 */
#include "platform/navigation/NavigationComponents.h"

#include "platform/core/Reflection.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSettings.h"
#include "platform/navigation/NavMeshSource.h"

void RegisterNavigationComponents(ComponentRegistry& registry) {
  registry.Register<NavMeshAgent>();
  registry.Register<NavMeshSource>();
  registry.Register<NavMeshSettings>();
}
