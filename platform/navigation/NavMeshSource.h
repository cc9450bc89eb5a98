#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Watched.h"
#include "platform/navigation/NavMeshGeometry.h"

/// Marks its object's box as navigation geometry: walkable floor, or an obstacle that carves the
/// floor (by its footprint plus the agent radius). The box is `center` / `size` in the object's own
/// frame, so it moves, turns and scales with the object; moving it or writing a field rebuilds the
/// mesh (the fields report their writes, see Watched).
class NavMeshSource : public Component {
  BY_COMPONENT("NavMeshSource")

 public:
  Watched<bool> walkable{&transform, false};             ///< true: floor; false: obstacle
  Watched<Vector3> center{&transform, Vector3::Zero()};  ///< box centre, local [units]
  Watched<Vector3> size{&transform, Vector3::One()};     ///< box size, local [units]

  /// The box's corners in world space.
  BoxCorners WorldCorners() const;

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<NavMeshSource>& t) {
    t.Field("walkable", &NavMeshSource::walkable)
        .Field("center", &NavMeshSource::center)
        .Field("size", &NavMeshSource::size);
  }
};
