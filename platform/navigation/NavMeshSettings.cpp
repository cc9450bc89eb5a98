/*
 * Copies the component's fields into build settings and marks the navigation system dirty when the
 * component is enabled or disabled.
 */
#include "platform/navigation/NavMeshSettings.h"

#include "platform/core/Engine.h"
#include "platform/navigation/NavigationSystem.h"

NavMeshBuildSettings NavMeshSettings::ToBuildSettings() const {
  NavMeshBuildSettings s;
  s.agentRadius = agentRadius;
  s.agentHeight = agentHeight;
  s.maxClimb = maxClimb;
  s.maxSlope = maxSlope;
  s.cellSize = cellSize;
  s.cellHeight = cellHeight;
  return s;
}

void NavMeshSettings::OnEnable() {
  NavigationSystem::Of(GetEngine()).MarkDirty();
}

void NavMeshSettings::OnDisable() {
  // The system may be absent here, so the lookup is tested first.
  if (NavigationSystem* s = GetEngine().GetSystem<NavigationSystem>()) s->MarkDirty();
}
