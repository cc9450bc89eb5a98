#pragma once

/// Four 32-bit floats in [0, 1]. Two colours are equal when the sum of the squared differences of
/// their four components is below 1e-10 — the one colour comparison the game uses.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }

  bool operator==(const Color& o) const;
  bool operator!=(const Color& o) const { return !(*this == o); }

  /// Standard RGB -> HSV, all three in [0, 1] for inputs in [0, 1]; alpha ignored.
  static void RGBToHSV(Color c, float& h, float& s, float& v);
  /// Standard HSV -> RGB with alpha 1. The value is not clamped: a negative value gives
  /// negative components, as the dim colour of a dark colour needs.
  static Color HSVToRGB(float h, float s, float v);
};
