#pragma once
#include <glm/glm.hpp>

/// Maps the 1080 x 1920 reference canvas onto the window: the whole reference area fits, and the
/// canvas extends on the longer side when the window's aspect differs.
struct UiCanvas {
  static constexpr float kReferenceWidth = 1080.0f;
  static constexpr float kReferenceHeight = 1920.0f;
  float scale = 1.0f;                                 ///< window pixels per reference pixel
  glm::vec2 size{kReferenceWidth, kReferenceHeight};  ///< canvas size [reference px]

  static UiCanvas For(int pixelWidth, int pixelHeight);
};
