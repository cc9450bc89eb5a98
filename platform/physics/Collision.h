#pragma once
#include "platform/core/Vector3.h"

class Collider;
class GameObject;
class RigidBody;
class Transform;

/// What OnCollisionEnter receives: the other side of a new contact, seen from the receiver.
/// Valid during the call only; keep Refs, not these pointers.
struct Collision {
  GameObject* gameObject = nullptr;  ///< the other object
  Transform* transform = nullptr;    ///< the other object's transform
  Collider* collider = nullptr;      ///< the other collider
  RigidBody* rigidbody = nullptr;    ///< the other collider's body, or null for a static collider
  Collider* thisCollider = nullptr;  ///< the receiver's own collider
  Vector3 point;                     ///< a contact point, world [units]
  Vector3 normal;                    ///< unit normal pointing from the other object towards the receiver
  Vector3 relativeVelocity;          ///< other body's velocity minus the receiver's [units/s]
};
