#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Object.h"
#include "platform/navigation/NavMeshGeometry.h"
#include "platform/physics/Collider.h"

class Component;
class Engine;

/// One part of the scene that navigation geometry came from, with what it looked like then.
struct NavSourceEntry {
  Ref<Component> part;  ///< a NavMeshSource, or a static BoxCollider / MeshCollider
  uint64_t transformVersion = 0;
  int layer = 0;
  bool walkable = false;
  ShapeKey shape;  ///< the box or mesh used
  bool operator==(const NavSourceEntry& o) const {
    return part == o.part && transformVersion == o.transformVersion && layer == o.layer &&
           walkable == o.walkable && shape == o.shape;
  }
};

/// Finds the scene's navigation geometry, on active objects only:
///  - every enabled NavMeshSource: its object's first solid BoxCollider or MeshCollider when it has
///    one, else its own box; walkable or obstacle as the source says. An object with a NavMeshSource,
///    even a disabled one, adds nothing else: a disabled source keeps a collider out of navigation.
///  - every other enabled, solid (not trigger) BoxCollider or MeshCollider without a RigidBody:
///    walkable on the layers of the layer table's `navigationWalkable`, an obstacle otherwise.
///    Colliders on its `navigationIgnored` layers, and on objects with a NavMeshAgent or
///    CharacterMover, are skipped: things that move or get picked up must not carve the floor.
class NavSourceCollector {
 public:
  /// Every source in object order; adds their geometry to `geometry` when given.
  static std::vector<NavSourceEntry> Collect(const Engine& engine, NavMeshGeometry* geometry);
  /// True if a recorded source is gone, inactive or no longer looks the same.
  static bool AnyChanged(const std::vector<NavSourceEntry>& entries);
};
