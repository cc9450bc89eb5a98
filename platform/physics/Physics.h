#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Recycler.h"
#include "platform/core/Vector3.h"
#include "platform/physics/LayerMask.h"

class Collider;
class Engine;

/// Scene-level physics queries and settings, on the engine's PhysicsWorld. Queries see bodies
/// as of the last physics step, plus whatever movers and bodies were moved through physics since.
class Physics {
 public:
  /// Enabled colliders touching or inside the sphere whose object's layer is in `layerMask`, in
  /// creation order of their bodies.
  static std::vector<Collider*> OverlapSphere(Engine& engine, Vector3 centre, float radius,
                                              uint32_t layerMask = LayerMask::Everything,
                                              bool includeTriggers = true);
  /// A list of colliders in recycled storage, for queries asked all through play.
  using ColliderList = std::vector<Collider*, RecyclingAllocator<Collider*>>;
  /// The same into `out` (replaced).
  static void OverlapSphere(Engine& engine, Vector3 centre, float radius, ColliderList& out,
                            uint32_t layerMask = LayerMask::Everything, bool includeTriggers = true);
  /// Whether OverlapSphere would find anything.
  static bool CheckSphere(Engine& engine, Vector3 centre, float radius,
                          uint32_t layerMask = LayerMask::Everything, bool includeTriggers = true);
  /// Sets aside room for `count` more bodies (on top of what is set aside already) that the scene
  /// will add in play and keep (a building's pieces shown one by one): our book-keeping and
  /// Bullet's parts of box bodies, so adding them takes nothing from the heap then.
  static void ReserveBodies(int count);
  /// Pairs of ignored layers neither collide nor report. Takes effect at the next step.
  static void IgnoreLayerCollision(Engine& engine, int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(Engine& engine, int layerA, int layerB);
  static void SetGravity(Engine& engine, Vector3 gravity);  ///< [units/s^2]
  static Vector3 GetGravity(Engine& engine);
};
