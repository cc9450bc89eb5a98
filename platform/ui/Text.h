#pragma once
#include <string>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

/// A line (or a few) of UI text, drawn in DejaVu Sans Bold with an outline so it reads over the scene.
class Text : public Component {
  BY_COMPONENT("Text")

 public:
  std::string text;
  int fontSize = 48;  ///< [reference units]
  Color color = Color::White();
  Color outlineColor{0.1f, 0.1f, 0.15f, 1.0f};
  float outline = 3;                 ///< outline thickness [reference units]; 0 for none
  std::string alignment = "center";  ///< "left", "center" or "right"

  static void Describe(TypeBuilder<Text>& t) {
    t.Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("color", &Text::color)
        .Field("outlineColor", &Text::outlineColor)
        .Field("outline", &Text::outline)
        .Field("alignment", &Text::alignment);
  }
};
