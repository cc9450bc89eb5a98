#pragma once
#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

class Engine;

/// A perspective camera. The main camera is the enabled camera on an object tagged "MainCamera"
/// (or the first camera when none is tagged).
class Camera : public Component {
  BY_COMPONENT("Camera")

 public:
  float fieldOfView = 60.0f;    ///< vertical field of view [degrees]
  float nearClipPlane = 0.3f;   ///< [units]
  float farClipPlane = 500.0f;  ///< [units]
  Color backgroundColor{0.55f, 0.78f, 0.95f, 1.0f};

  static Camera* Main(const Engine& engine);

  static void Describe(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("backgroundColor", &Camera::backgroundColor);
  }
};
