#pragma once
#include <memory>
#include <vector>

#include "platform/core/Vector3.h"
#include "platform/physics/PhysicsWorld.h"

struct TouchPair;

/// Sides of the mover that touched something during a Move (bit flags).
struct CollisionFlags {
  static constexpr int None = 0;
  static constexpr int Sides = 1;
  static constexpr int Above = 2;
  static constexpr int Below = 4;  ///< walkable ground
};

/// Shape and limits of a character mover.
struct MoverSettings {
  float radius = 0.5f;       ///< [units], > 0
  float height = 2.0f;       ///< total height including both caps [units]; below 2 * radius it is a sphere
  Vector3 center;            ///< capsule centre relative to the mover position [units]
  float stepOffset = 0.3f;   ///< highest step climbed while walking [units]
  float slopeLimit = 45.0f;  ///< steepest walkable slope [degrees]
  float skinWidth = 0.08f;   ///< gap kept around the inner capsule [units], at most half the radius
};

/// An upright capsule moved by collide-and-slide, not by forces: Move sweeps it through the world
/// (never through a floor, however long the displacement), slides along walls and other movers,
/// climbs steps up to stepOffset and slopes up to slopeLimit, and falls off ledges.
///
/// In the world it is a kinematic capsule: dynamic bodies bounce off it, triggers see it, and it
/// takes part in collision events with whatever its moves hit or touch (docs/PHYSICS.md).
/// The sweeps use an inner capsule skinWidth smaller; the full capsule rests touching surfaces.
class CapsuleMover {
 public:
  CapsuleMover(PhysicsWorld& world, const MoverSettings& settings, Vector3 position, int layer = 0,
               void* userPointer = nullptr);
  ~CapsuleMover();
  CapsuleMover(const CapsuleMover&) = delete;
  CapsuleMover& operator=(const CapsuleMover&) = delete;

  /// Moves by `motion` [units] with collisions; returns CollisionFlags of this move.
  int Move(Vector3 motion);
  /// Touched walkable ground during the last Move.
  bool IsGrounded() const { return grounded; }
  int GetCollisionFlags() const { return lastFlags; }
  /// Displacement achieved by the last Move [units].
  Vector3 LastMotion() const { return lastMotion; }

  Vector3 GetPosition() const { return position; }
  /// Teleports without collision.
  void SetPosition(Vector3 p);

  const MoverSettings& GetSettings() const { return settings; }
  /// Rebuilds the capsule; invalid values are logged and replaced by safe ones.
  void SetSettings(const MoverSettings& s);

  BodyId GetBodyId() const { return body; }
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return enabled; }
  void SetLayer(int layer);
  void SetUserPointer(void* p);

  // Internal (PhysicsWorld): touches after a step; the world is being destroyed.
  void CollectTouches(std::vector<TouchPair>& out) const;
  void WorldGone();

 private:
  struct Shapes;
  struct Hit;
  // Storage of Move's hit lists, reused from move to move.
  std::vector<Hit> hitsScratch;
  std::vector<Hit> stepHitsScratch;
  MoverSettings Sanitised(const MoverSettings& s) const;
  void BuildShapes();
  Hit Sweep(const Vector3& from, const Vector3& to) const;
  Vector3 Slide(Vector3 centre, Vector3 motion, bool horizontal, int& flags, std::vector<Hit>& hits) const;
  Vector3 Depenetrate(Vector3 centre) const;
  void Record(const Hit& hit);
  bool Walkable(Vector3 normal) const;
  /// Whether a downward hit supports the mover: walkable ground, or the edge of walkable ground.
  bool StandsOn(const Hit& hit, Vector3 centre) const;

  PhysicsWorld* world;
  BodyId body = kNoBody;
  MoverSettings settings;
  std::unique_ptr<Shapes> shapes;
  Vector3 position;
  Vector3 lastMotion;
  int layer = 0;
  int lastFlags = CollisionFlags::None;
  bool grounded = false;
  bool enabled = true;
};
