#pragma once
#include <memory>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Coroutine.h"
#include "platform/core/EventSlot.h"
#include "platform/core/Material.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/Reflection.h"
#include "platform/core/TrailRenderer.h"

class PlayerInventory;

/// A brick: on the field, on a character's stack, dropped, or part of a building. Holds the
/// brick's logical colour and keeps its look (material, dim colour, trail colours) in step.
///
/// Physics states (set together): resting = kinematic body + trigger collider (field, stack,
/// settled); loose = dynamic body + solid collider (just dropped or blasted).
class Brick : public Component {
  BY_COMPONENT("Brick")

 public:
  /// Raised when a character takes the brick; listeners are attached in code only.
  EventSlot<Brick*, PlayerInventory*> OnPickUp;
  ::Color _color;  ///< logical colour
  /// Start colour follows _color (recycled storage, like the brick's parts).
  std::vector<Ref<TrailRenderer>, RecyclingAllocator<Ref<TrailRenderer>>> trailRenderers;
  Ref<MeshRenderer> brickRenderer;  ///< looked up on the object by Init when unset
  bool isBuild = false;             ///< inert: Init does nothing, contacts are ignored

  ::Color Color() const { return _color; }

  /// Gives the brick a colour and a look (does nothing on an isBuild brick).
  void Init(::Color color, std::shared_ptr<Material> material);
  /// Material and colour from the material; trails untouched, isBuild not consulted.
  void SetMaterial(std::shared_ptr<Material> material);
  /// Material the brick's renderer uses (null without renderer or material).
  std::shared_ptr<Material> GetMaterial() const;
  bool CheckColor(::Color color) const { return color == _color; }

  /// Settling sequence: 0.5 s, then until squared speed <= 0.1 (checked once a frame), then resting.
  Coroutine DisablePhysics();

  /// Resting: kinematic body, trigger collider. Loose: dynamic body, solid collider.
  void SetResting();
  void SetLoose();
  /// A carried brick takes no part in physics: on its carrier's back, a trigger that picks nothing
  /// up, nothing can meet it, and moving its body with the carrier every step was a large share of
  /// a frame. Its colliders (and so its body) go while it is carried and come back, where it is,
  /// when it leaves the stack.
  void SetCarried(bool carried);
  /// True when the body is kinematic (or there is no body).
  bool IsResting() const;
  /// Squared linear speed of the rigid body [units^2/s^2]; 0 without one.
  float SqrSpeed() const;
  /// Whether the brick lies on something that stays: a static or kinematic solid that is not a
  /// character (a loose brick or a character may move away from under it).
  bool HasFirmSupport() const;

  void OnTriggerEnter(Collider& other) override;
  void OnCollisionEnter(const Collision& collision) override;

  /// The contact rules on the object of the other collider (`trigger`: it entered the trigger
  /// volume; otherwise a collision with a solid body).
  void TriggerContact(GameObject& other);
  void CollisionContact(GameObject& other);

  static constexpr float kSettleDelay = 0.5f;     ///< before the first speed check [s]
  static constexpr float kSettleSqrSpeed = 0.1f;  ///< at most this counts as settled [units^2/s^2]
  static constexpr float kSupportDepth = 0.5f;    ///< support probe below the centre [units]
  static constexpr float kSupportRadius = 0.15f;  ///< support probe radius [units]

  static void Describe(TypeBuilder<Brick>& t) {
    t.Field("_color", &Brick::_color)
        .Field("trailRenderers", &Brick::trailRenderers)
        .Field("brickRenderer", &Brick::brickRenderer)
        .Field("isBuild", &Brick::isBuild);
  }

 private:
  /// Guard shared by both contact rules; returns the character's inventory or null.
  PlayerInventory* Taker(GameObject& other) const;
  /// A default-coloured brick takes the character's colour and look and goes onto its stack.
  void Claim(PlayerInventory& character);
  void ApplyTrailColor();
};
