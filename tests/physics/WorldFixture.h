#pragma once
// Small builders for tests of the physics world layer (no engine).
#include <algorithm>
#include <vector>

#include "platform/physics/CapsuleMover.h"
#include "platform/physics/PhysicsWorld.h"

inline constexpr float kStep = 0.02f;  // the game's physics step [s]

inline BodyDesc BoxDesc(Vector3 position, Vector3 size, BodyMotion motion, bool trigger = false,
                        int layer = 0) {
  BodyDesc d;
  d.shape.type = ShapeType::Box;
  d.shape.size = size;
  d.position = position;
  d.motion = motion;
  d.isTrigger = trigger;
  d.layer = layer;
  return d;
}

inline BodyId AddBox(PhysicsWorld& w, Vector3 position, Vector3 size, BodyMotion motion, bool trigger = false,
                     int layer = 0) {
  return w.CreateBody(BoxDesc(position, size, motion, trigger, layer));
}

/// A 40 x 1 x 40 floor whose top is at y = 0.
inline BodyId AddFloor(PhysicsWorld& w, int layer = 0) {
  return AddBox(w, {0, -0.5f, 0}, {40, 1, 40}, BodyMotion::Static, false, layer);
}

inline BodyId AddCapsule(PhysicsWorld& w, Vector3 position, BodyMotion motion, bool trigger = false) {
  BodyDesc d;
  d.shape.type = ShapeType::Capsule;
  d.shape.radius = 0.5f;
  d.shape.height = 2.0f;
  d.position = position;
  d.motion = motion;
  d.isTrigger = trigger;
  return w.CreateBody(d);
}

/// Character-like mover: radius 0.5, height 2, origin at the feet.
inline MoverSettings CharacterSettings() {
  MoverSettings s;
  s.radius = 0.5f;
  s.height = 2.0f;
  s.center = {0, 1, 0};
  s.stepOffset = 0.3f;
  s.slopeLimit = 45.0f;
  s.skinWidth = 0.08f;
  return s;
}

/// Counts entry events per pair over the steps it runs.
struct EventLog {
  std::vector<ContactEvent> all;

  void Step(PhysicsWorld& w, int steps = 1) {
    for (int i = 0; i < steps; ++i) {
      w.Step(kStep);
      all.insert(all.end(), w.Events().begin(), w.Events().end());
    }
  }
  int Count(BodyId x, BodyId y, ContactKind kind) const {
    const BodyId a = std::min(x, y), b = std::max(x, y);
    return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const ContactEvent& e) {
      return e.a == a && e.b == b && e.kind == kind;
    }));
  }
  int CountAny(BodyId x, BodyId y) const {
    return Count(x, y, ContactKind::TriggerEnter) + Count(x, y, ContactKind::CollisionEnter);
  }
};
