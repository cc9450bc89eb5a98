/*
 * Fills the per-frame lists of meshes, trails and UI items, and turns a camera into view and
 * projection matrices. Each add method appends one record with the given basics and returns a
 * reference to it, so the caller can set the remaining fields in place. That reference lasts only
 * until the same list grows again or is cleared, because the vector may move its elements.
 */
#include "platform/scene/DrawList.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

CameraView CameraView::LookAt(const glm::vec3& eye, const glm::vec3& target) {
  CameraView v;
  v.position = eye;
  glm::vec3 d = target - eye;
  // Normalising a zero vector would give NaN, so a target that coincides with the eye looks along
  // +z instead.
  v.forward = glm::length(d) > 1e-6f ? glm::normalize(d) : glm::vec3(0, 0, 1);
  return v;
}

glm::mat4 CameraView::ViewMatrix() const {
  glm::vec3 f = glm::length(forward) > 1e-6f ? glm::normalize(forward) : glm::vec3(0, 0, 1);
  glm::vec3 u = up;
  // lookAt needs an up vector that is not parallel to the view direction. With the default up,
  // looking straight down gives a dot of -1, so +z becomes the top of the picture.
  if (std::fabs(glm::dot(f, glm::normalize(u))) > 0.999f) u = glm::vec3(0, 0, 1);
  // The game's world is left-handed (x right, y up, z forward, as seen by a camera looking along
  // +z); GL's is right-handed, so view space is mirrored in x and front faces wind clockwise.
  return glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 1.0f)) * glm::lookAt(position, position + f, u);
}

glm::mat4 CameraView::ProjectionMatrix(float aspect) const {
  float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
  float n = std::max(nearClip, 1e-3f);
  // Keeps far beyond near, since the projection divides by their difference.
  float f = std::max(farClip, n * 1.01f);
  return glm::perspective(glm::radians(fov), std::max(aspect, 1e-3f), n, f);
}

// Camera and light keep their values; only the three lists are emptied.
void DrawList::Clear() {
  meshes.clear();
  trails.clear();
  ui.clear();
}

MeshDraw& DrawList::AddMesh(MeshKind mesh, const glm::mat4& model, const glm::vec4& color) {
  return AddMesh(mesh, model, color, DimOf(color));
}

MeshDraw& DrawList::AddMesh(MeshKind mesh, const glm::mat4& model, const glm::vec4& color,
                            const glm::vec4& dimColor) {
  MeshDraw d;
  d.mesh = mesh;
  d.model = model;
  d.color = color;
  d.dimColor = dimColor;
  meshes.push_back(d);
  return meshes.back();
}

// Points and fade start empty; the caller fills them through the reference, with one fade value
// per point.
TrailDraw& DrawList::AddTrail(const glm::vec4& color, float width) {
  trails.emplace_back();
  trails.back().color = color;
  trails.back().width = width;
  return trails.back();
}

UiDraw& DrawList::AddPanel(const glm::vec2& position, const glm::vec2& size, const glm::vec4& color,
                           float cornerRadius) {
  UiDraw d;
  d.kind = UiDraw::Kind::Panel;
  d.position = position;
  d.size = size;
  d.color = color;
  d.cornerRadius = cornerRadius;
  ui.push_back(d);
  return ui.back();
}

UiDraw& DrawList::AddImage(const glm::vec2& position, const glm::vec2& size, const std::string& image,
                           const glm::vec4& tint) {
  UiDraw d;
  d.kind = UiDraw::Kind::Image;
  d.position = position;
  d.size = size;
  d.image = image;
  d.color = tint;
  ui.push_back(d);
  return ui.back();
}

UiDraw& DrawList::AddText(const std::string& text, const glm::vec2& position, const glm::vec2& size,
                          float fontSize, const glm::vec4& color, UiAlign align) {
  UiDraw d;
  d.kind = UiDraw::Kind::Text;
  d.text = text;
  d.position = position;
  d.size = size;
  d.fontSize = fontSize;
  d.color = color;
  d.align = align;
  ui.push_back(d);
  return ui.back();
}

glm::vec4 DrawList::DimOf(const glm::vec4& c) {
  // RGB -> HSV, value - 0.2, back to RGB (value not clamped, as the game's rule has it).
  float mx = std::max(c.r, std::max(c.g, c.b));
  float mn = std::min(c.r, std::min(c.g, c.b));
  float delta = mx - mn;
  float h = 0.0f;
  // Grey has no hue: h stays 0 and the division by zero is avoided.
  if (delta > 0.0f) {
    if (mx == c.r)
      h = std::fmod((c.g - c.b) / delta, 6.0f);
    else if (mx == c.g)
      h = (c.b - c.r) / delta + 2.0f;
    else
      h = (c.r - c.g) / delta + 4.0f;
    h /= 6.0f;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.083, wrapped to 0.917.
    if (h < 0.0f) h += 1.0f;
  }
  float s = mx > 0.0f ? delta / mx : 0.0f;
  float v = mx - 0.2f;
  float hh = h * 6.0f;
  // Must precede the cast below, because converting a non-finite float to int is undefined.
  if (!std::isfinite(hh) || !std::isfinite(v)) return c;
  // The modulo folds a hue that rounds up to exactly 6 back to sector 0.
  int sector = static_cast<int>(std::floor(hh)) % 6;
  float f = hh - std::floor(hh);
  // For (1, 0.5, 0): s = 1, v = 0.8 and f = 0.5 in sector 0, so p = 0, t = 0.4 and the result is
  // (0.8, 0.4, 0).
  float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
  switch (sector) {
    case 0:
      return {v, t, p, c.a};
    case 1:
      return {q, v, p, c.a};
    case 2:
      return {p, v, t, c.a};
    case 3:
      return {p, q, v, c.a};
    case 4:
      return {t, p, v, c.a};
    default:
      return {v, p, q, c.a};
  }
}
