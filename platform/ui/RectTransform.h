#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

/// Size and anchoring of a UI element. The object's world position is the element's pivot point in
/// canvas reference units (tweens move it like any object); `anchor` says which point of the canvas
/// the element stays attached to when the screen's aspect differs from the reference.
class RectTransform : public Component {
  BY_COMPONENT("RectTransform")

 public:
  Vector2 size{100, 100};      ///< [reference units]
  Vector2 anchor{0.5f, 0.5f};  ///< point of the canvas, 0..1 each way
  Vector2 pivot{0.5f, 0.5f};   ///< point of the element at its position, 0..1 each way

  /// Rectangle in reference units (x, y of the bottom-left corner, then width and height), taking
  /// the object's world position and lossy scale into account.
  void WorldRect(float& x, float& y, float& w, float& h) const;
  bool Contains(Vector2 referencePoint) const;

  static void Describe(TypeBuilder<RectTransform>& t) {
    t.Field("size", &RectTransform::size)
        .Field("anchor", &RectTransform::anchor)
        .Field("pivot", &RectTransform::pivot);
  }
};
