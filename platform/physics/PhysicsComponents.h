#pragma once

class ComponentRegistry;

/// Registers the physics parts (RigidBody, BoxCollider, SphereCollider, CapsuleCollider,
/// MeshCollider, CharacterMover) for scene files.
void RegisterPhysicsComponents(ComponentRegistry& registry);
