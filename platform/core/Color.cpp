#include "platform/core/Color.h"

#include <algorithm>
#include <cmath>

bool Color::operator==(const Color& o) const {
  float dr = r - o.r, dg = g - o.g, db = b - o.b, da = a - o.a;
  return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

void Color::RGBToHSV(Color c, float& h, float& s, float& v) {
  float mx = std::max({c.r, c.g, c.b});
  float mn = std::min({c.r, c.g, c.b});
  float d = mx - mn;
  v = mx;
  s = mx > 0.0f ? d / mx : 0.0f;
  if (d <= 0.0f) {
    h = 0.0f;
    return;
  }
  float hh;
  if (mx == c.r) {
    hh = (c.g - c.b) / d;
    if (hh < 0) hh += 6.0f;
  } else if (mx == c.g) {
    hh = (c.b - c.r) / d + 2.0f;
  } else {
    hh = (c.r - c.g) / d + 4.0f;
  }
  h = hh / 6.0f;
}

Color Color::HSVToRGB(float h, float s, float v) {
  if (s <= 0.0f) return {v, v, v, 1.0f};
  float hh = (h - std::floor(h)) * 6.0f;
  // Components far outside [0, 1] (a material file may hold any finite colour) can give a NaN or
  // infinite hue; it names no sector, so it is read as red's rather than cast to int.
  if (!std::isfinite(hh)) hh = 0.0f;
  int sector = static_cast<int>(hh) % 6;
  float f = hh - std::floor(hh);
  float p = v * (1.0f - s);
  float q = v * (1.0f - s * f);
  float t = v * (1.0f - s * (1.0f - f));
  switch (sector) {
    case 0:
      return {v, t, p, 1.0f};
    case 1:
      return {q, v, p, 1.0f};
    case 2:
      return {p, v, t, 1.0f};
    case 3:
      return {p, q, v, 1.0f};
    case 4:
      return {t, p, v, 1.0f};
    default:
      return {v, p, q, 1.0f};
  }
}
