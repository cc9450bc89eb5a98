#pragma once
#include <string>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

/// A UI image: a sprite (a named built-in look, e.g. "panel", "cross", "button", "star", or empty
/// for a plain rounded rectangle) tinted by a colour.
class Image : public Component {
  BY_COMPONENT("Image")

 public:
  std::string sprite;
  Color color = Color::White();
  float cornerRadius = 24;  ///< [reference units]

  static void Describe(TypeBuilder<Image>& t) {
    t.Field("sprite", &Image::sprite)
        .Field("color", &Image::color)
        .Field("cornerRadius", &Image::cornerRadius);
  }
};
