/*
 * Fits the reference area by the smaller ratio: 1920 x 1080 pixels give scale 0.5625 and a canvas
 * of about 3413 x 1920.
 */
#include "platform/scene/UiCanvas.h"

#include <algorithm>

UiCanvas UiCanvas::For(int pixelWidth, int pixelHeight) {
  UiCanvas c;
  // A minimised window may report zero, which would make the scale zero and the divisions below
  // invalid.
  float w = static_cast<float>(std::max(pixelWidth, 1)), h = static_cast<float>(std::max(pixelHeight, 1));
  c.scale = std::min(w / kReferenceWidth, h / kReferenceHeight);
  c.size = {w / c.scale, h / c.scale};
  return c;
}
