/*
 * Turns an element's pivot position, size and scale into a rectangle and tests points against it.
 */
#include "platform/ui/RectTransform.h"

#include <cmath>

#include "platform/core/Transform.h"

void RectTransform::WorldRect(float& x, float& y, float& w, float& h) const {
  Vector3 p = transform->GetPosition();
  Vector3 s = transform->GetLossyScale();
  // A mirrored element has negative scale; the absolute value keeps its width positive.
  w = size.x * std::fabs(s.x);
  h = size.y * std::fabs(s.y);
  x = p.x - pivot.x * w;
  y = p.y - pivot.y * h;
}

bool RectTransform::Contains(Vector2 q) const {
  float x, y, w, h;
  WorldRect(x, y, w, h);
  return q.x >= x && q.x <= x + w && q.y >= y && q.y <= y + h;
}
