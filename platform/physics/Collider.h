#pragma once
#include <cstddef>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Vector3.h"
#include "platform/core/Watched.h"
#include "platform/physics/PhysicsWorld.h"

class RigidBody;
struct ColliderEntry;

/// The parameters that decide a collider's shape; compared when a collider was edited, to tell
/// whether its body needs a new shape.
struct ShapeKey {
  ShapeType type = ShapeType::Box;
  Vector3 size;
  float radius = 0;
  float height = 0;
  int axis = 1;
  Vector3 center;
  std::string mesh;
  size_t vertexCount = 0;
  size_t indexCount = 0;
  bool operator==(const ShapeKey&) const = default;
  /// True when the fields a box, sphere or capsule key never sets are at their defaults.
  bool RestIsDefault(bool radiusDefault, bool heightAxisDefault, bool sizeDefault) const {
    return (!radiusDefault || radius == 0) && (!heightAxisDefault || (height == 0 && axis == 1)) &&
           (!sizeDefault || size == Vector3{}) && mesh.empty() && vertexCount == 0 && indexCount == 0;
  }
};

/// Base of the parts that give an object a physical shape. Without a RigidBody on the same object
/// the collider is static; with one it is kinematic or dynamic as the body says. While enabled on
/// an active object it is in the physics world; disabling or destroying it removes it at once.
/// Edits to the public fields (and to the object's layer and scale) take effect at the next
/// physics step. A trigger reports entries (OnTriggerEnter) instead of colliding.
class Collider : public Component {
 public:
  Watched<bool> isTrigger{&transform, false};
  Watched<Vector3> center{&transform, {}};  ///< shape centre in the object's local space [units]

  ~Collider() override;

  /// The RigidBody on the same object, or null.
  RigidBody* GetAttachedRigidbody() const;
  /// The collider's body in the physics world; kNoBody while it is not in the world.
  BodyId GetBodyId() const;

  void OnEnable() override;
  void OnDisable() override;

  /// The shape in the object's local space scaled by `lossyScale`.
  virtual ShapeDesc BuildShape(Vector3 lossyScale) const = 0;
  virtual ShapeKey Key() const = 0;
  /// Key() == key, without making a key (checked for every edited collider before a step).
  virtual bool KeyEquals(const ShapeKey& key) const { return Key() == key; }

 protected:
  /// Removes the collider from the world (no-op when it is not in it).
  void LeaveWorld();
  /// Declares that every field the derived type's shape depends on (besides `center`) is a
  /// Watched field, so that the physics system need not compare an unedited collider's shape
  /// before every step. Without it the collider is looked at before every step.
  void ShapeFieldsAreWatched() { shapeWatched = true; }

 private:
  friend class ColliderRegistry;
  friend class RigidBody;
  Ref<RigidBody> rigidBody;
  ColliderEntry* entry = nullptr;
  PhysicsWorld* world = nullptr;
  bool shapeWatched = false;
};
