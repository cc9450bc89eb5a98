/*
 * Supplies a box's world corners and marks the navigation system dirty on enable and disable.
 */
#include "platform/navigation/NavMeshSource.h"

#include "platform/core/Engine.h"
#include "platform/navigation/NavigationSystem.h"

BoxCorners NavMeshSource::WorldCorners() const {
  BoxCorners corners = NavMeshGeometry::AxisAlignedBox(center, size);
  // Transforming each corner keeps any rotation, which a world centre and size would lose.
  for (Vector3& c : corners) c = transform->TransformPoint(c);
  return corners;
}

void NavMeshSource::OnEnable() {
  NavigationSystem::Of(GetEngine()).MarkDirty();
}

void NavMeshSource::OnDisable() {
  if (NavigationSystem* s = GetEngine().GetSystem<NavigationSystem>()) s->MarkDirty();
}
