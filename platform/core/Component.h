#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "platform/core/Object.h"
#include "platform/core/SmallFunction.h"

class Engine;
class GameObject;
class Transform;
class Coroutine;
class Collider;
struct Collision;

/// A part of a scene object. Lifecycle, in order (see docs/ARCHITECTURE.md):
///   Awake (creation; for a loaded scene or template, after every part of it has its fields) ->
///   OnEnable -> Start (once, before the part's first FixedUpdate or Update) -> FixedUpdate (every
///   physics step) / Update (every frame) / LateUpdate -> OnDisable -> OnDestroy (end of frame).
class Component : public Object {
 public:
  ~Component() override = default;

  GameObject* gameObject = nullptr;  ///< owner; always set, lives longer than the component
  Transform* transform = nullptr;    ///< owner's transform

  bool IsEnabled() const { return enabled; }
  /// Enabling or disabling runs OnEnable / OnDisable when the object is active.
  void SetEnabled(bool value);
  /// Enabled, on an object that is active in the hierarchy, and not being destroyed.
  bool IsActiveAndEnabled() const;

  Engine& GetEngine() const;

  template <class T>
  T* GetComponent() const;

  /// Starts a timed sequence owned by this part's object: it runs at once up to its first wait and
  /// ends when the object is destroyed. Returns an id for StopCoroutine.
  uint64_t StartCoroutine(Coroutine&& routine);
  void StopCoroutine(uint64_t id);
  /// Ends every sequence this part started.
  void StopAllCoroutines();
  /// Calls `fn` after `delaySeconds` of game time, unless this part is destroyed first.
  void Invoke(SmallFunction<void()> fn, float delaySeconds);

  /// Creation number (engine-wide, increasing).
  uint64_t Serial() const { return serial; }
  /// Destroyed (its OnDestroy ran or is running); the memory goes at the end of the frame.
  bool IsBeingDestroyed() const { return destroying; }

  /// Registered type name (as written in scene files).
  virtual const char* TypeName() const = 0;

  // Lifecycle hooks; override what you need.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  // The engine calls these only on parts whose type overrides them: the base versions note that
  // they ran, and the part leaves that hook's list (derived hooks never call these).
  virtual void Update();
  virtual void FixedUpdate();
  virtual void LateUpdate();
  virtual void OnDestroy() {}
  /// Another collider entered a trigger volume of this object, or this object's collider entered
  /// another's trigger. Delivered after the physics step, once per entry.
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  /// This object's body started touching another solid body. Once per new contact.
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}

 private:
  friend class Engine;
  friend class GameObject;
  bool enabled = true;
  bool awoken = false;
  bool started = false;
  bool enabledHookRan = false;  ///< OnEnable ran and OnDisable has not yet
  bool startQueued = false;
  bool destroying = false;
  uint8_t baseHooksRan = 0;  ///< bit per frame hook (Engine::FrameHook) whose base version ran
  uint8_t parkedHooks = 0;   ///< bit per frame hook whose list it left until it starts
  uint64_t serial = 0;       ///< creation number, orders the engine's hook lists
};

/// Declares the registered name of a component type.
#define BY_COMPONENT(TypeNameLiteral)                       \
 public:                                                    \
  static constexpr const char* kTypeName = TypeNameLiteral; \
  const char* TypeName() const override {                   \
    return kTypeName;                                       \
  }                                                         \
                                                            \
 private:

/// dynamic_cast<T*>(part), remembered per dynamic type: a failed dynamic_cast walks the class
/// hierarchy comparing type names, which made part look-ups the largest cost of a frame.
template <class T>
T* ComponentCast(Component* part) {
  if constexpr (std::is_same_v<T, Component>) {
    return part;
  } else {
    if (!part) return nullptr;
    struct Slot {
      const std::type_info* type = nullptr;
      std::ptrdiff_t offset = 0;  // from the Component to the T inside the same object
      bool matches = false;
    };
    // A type looks in its home slot and the three after it, so that two types sharing a home
    // slot do not push each other out (which would mean a dynamic_cast each time they alternate).
    static thread_local Slot slots[256];
    const std::type_info* type = &typeid(*part);
    const size_t home = (reinterpret_cast<std::uintptr_t>(type) * 0x9E3779B97F4A7C15ull) >> 56;
    Slot* found = nullptr;
    for (size_t probe = 0; probe < 4 && !found; ++probe) {
      Slot& s = slots[(home + probe) & 255];
      if (s.type == type || !s.type) found = &s;
    }
    Slot& slot = found ? *found : slots[home];
    if (slot.type != type) {
      T* t = dynamic_cast<T*>(part);
      slot.type = type;
      slot.matches = t != nullptr;
      slot.offset = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(part) : 0;
    }
    return slot.matches ? reinterpret_cast<T*>(reinterpret_cast<char*>(part) + slot.offset) : nullptr;
  }
}
