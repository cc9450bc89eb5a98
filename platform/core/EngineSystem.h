#pragma once
#include "platform/core/FrameProfile.h"

class Engine;
class GameObject;

/// A subsystem the engine drives (physics, navigation, animation, SDKs). Override what you need.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  /// At the start of every frame, before any part runs (input is delivered here).
  virtual void BeginFrame(Engine& /*engine*/) {}
  /// After every FixedUpdate hook of a physics step [dt: s].
  virtual void FixedStep(Engine& /*engine*/, float /*dt*/) {}
  /// After every Update hook of a frame [dt: game s].
  virtual void Frame(Engine& /*engine*/, float /*dt*/) {}
  /// After every object of a newly loaded scene has run Awake and OnEnable, before any Start.
  virtual void SceneLoaded(Engine& /*engine*/) {}
  /// An object is being destroyed (before its parts are deleted).
  virtual void ObjectDestroyed(GameObject& /*object*/) {}
  /// The share of a FrameProfile that this system's FixedStep and Frame count towards.
  virtual FramePhase Phase() const { return FramePhase::Logic; }
};
