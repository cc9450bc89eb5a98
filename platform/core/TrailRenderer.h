#pragma once
#include <deque>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Recycler.h"
#include "platform/core/Reflection.h"
#include "platform/core/Vector3.h"

/// A fading ribbon behind a moving object, drawn from its start colour to transparent.
class TrailRenderer : public Component {
  BY_COMPONENT("TrailRenderer")

 public:
  Color startColor = Color::White();
  float time = 0.4f;               ///< how long a point of the ribbon lives [s]
  float width = 0.25f;             ///< ribbon width at its head [units]
  float minVertexDistance = 0.1f;  ///< spacing of recorded points [units]

  struct Point {
    Vector3 position;
    double born;
  };
  /// Recorded points, oldest first (kept by the renderer's frame update).
  std::deque<Point, RecyclingAllocator<Point>> points;

  static void Describe(TypeBuilder<TrailRenderer>& t) {
    t.Field("startColor", &TrailRenderer::startColor)
        .Field("time", &TrailRenderer::time)
        .Field("width", &TrailRenderer::width)
        .Field("minVertexDistance", &TrailRenderer::minVertexDistance);
  }
};
