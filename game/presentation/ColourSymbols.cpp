/*
 * Marks palette colours with shapes so that bricks, plots and score panels can be told apart by
 * more than colour. Of matches a colour against the palette's materials and Named turns the
 * matching entry's text into a Shape; AddFlat then builds it from world meshes, or AddScreen from
 * interface items. AddToPlotsAndPanels finds score panels by scanning the interface items already
 * in the list, so it must run after they are added. Without a palette or a matching colour, no
 * symbol is drawn.
 */
#include "game/presentation/ColourSymbols.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "game/bricks/Brick.h"
#include "game/bricks/ColorsController.h"
#include "game/bricks/ColorsInformation.h"
#include "game/match/LevelController.h"
#include "platform/core/GameObject.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/Transform.h"
#include "platform/scene/DrawList.h"
#include "platform/scene/ScenePresenter.h"

namespace {

// Dark ink reads on every palette colour, the neutral grey included.
const glm::vec4 kInk(0.07f, 0.08f, 0.14f, 1.0f);
constexpr float kThickness = 0.02f;  // [units]

Color ToColor(const glm::vec4& c) {
  return Color(c.r, c.g, c.b, c.a);
}

/// One flat box of the symbol: centre offset (in symbol widths), size (in widths), turn about up.
void Bar(DrawList& list, const glm::mat4& frame, glm::vec2 offset, glm::vec2 size, float degrees) {
  // The bar lies flat, so offset.y and size.y run along the frame's z. The y scale stays 1 because
  // AddFlat's frame already carries the thickness in its up column.
  glm::mat4 m = glm::translate(frame, {offset.x, 0.0f, offset.y});
  m = glm::rotate(m, glm::radians(degrees), {0, 1, 0});
  m = glm::scale(m, {size.x, 1.0f, size.y});
  MeshDraw& d = list.AddMesh(MeshKind::Cube, m, kInk, kInk);
  d.unlit = true;
  d.castShadow = false;
}

}  // namespace

ColourSymbols::Shape ColourSymbols::Named(const std::string& name) {
  if (name == "circle") return Shape::Circle;
  if (name == "square") return Shape::Square;
  if (name == "triangle") return Shape::Triangle;
  if (name == "diamond") return Shape::Diamond;
  if (name == "cross") return Shape::Cross;
  return Shape::None;
}

ColourSymbols::Shape ColourSymbols::Of(const ColorsInformation* palette, const Color& colour) {
  if (!palette) return Shape::None;
  // The shorter list sets the limit, so an index is valid in both; a material without a symbol
  // entry is not matched here.
  const size_t n = std::min(palette->materials.size(), palette->symbols.size());
  for (size_t i = 0; i < n; ++i) {
    // The first equal colour wins, even if its symbol name is unknown and gives None. The default
    // material is tried after the whole list.
    if (palette->materials[i] && palette->materials[i]->color == colour) return Named(palette->symbols[i]);
  }
  if (palette->defaultMaterial && palette->defaultMaterial->color == colour)
    return Named(palette->defaultSymbol);
  return Shape::None;
}

const ColorsInformation* ColourSymbols::Palette() {
  ColorsController* c = ColorsController::Instance.Get();
  return c ? c->_colorsInformation.get() : nullptr;
}

// The three axes must be unit vectors at right angles, since their lengths multiply the size and
// the thickness. The centre is a point on the surface: the frame is lifted by half the thickness
// so that the symbol rests on it instead of being half sunk.
void ColourSymbols::AddFlat(DrawList& list, Shape shape, const glm::vec3& centre, const glm::vec3& right,
                            const glm::vec3& up, const glm::vec3& forward, float size) {
  // Written as !(size > 0) so that NaN is rejected along with zero and negative sizes; the finite
  // check then stops infinity from reaching the matrix.
  if (shape == Shape::None || !(size > 0.0f) || !std::isfinite(size)) return;
  // A frame whose unit is the symbol's width; y is the thin direction.
  glm::mat4 frame(glm::vec4(right * size, 0), glm::vec4(up * kThickness, 0), glm::vec4(forward * size, 0),
                  glm::vec4(centre + up * (kThickness * 0.5f), 1));
  switch (shape) {
    case Shape::Circle: {
      MeshDraw& d = list.AddMesh(MeshKind::Cylinder, glm::scale(frame, {1.0f, 0.5f, 1.0f}), kInk, kInk);
      d.unlit = true;
      d.castShadow = false;
      break;
    }
    case Shape::Square:
      Bar(list, frame, {0, 0}, {0.85f, 0.85f}, 0.0f);
      break;
    case Shape::Diamond: {
      // A rhombus, taller than wide, so it never reads as a turned square.
      glm::mat4 squeezed = glm::scale(frame, {0.62f, 1.0f, 1.0f});
      // The squeeze is in the parent frame, so it acts after the 45 degree turn. The square's
      // diagonal of 0.72 * 1.41 = 1.02 stays the height, while the width shrinks to about 0.63.
      Bar(list, squeezed, {0, 0}, {0.72f, 0.72f}, 45.0f);
      break;
    }
    case Shape::Triangle: {
      // Filled, point towards +forward: strips narrowing from the base (thin enough to read as one face).
      const int strips = 8;
      const float h = 0.86f, base = 1.0f, step = h / strips;
      for (int i = 0; i < strips; ++i) {
        // Sampled at the middle of the strip: the first has t = 0.0625, width 0.94 and offset
        // -0.376, the last width 0.06. The extra 5 percent of depth makes neighbours overlap, so
        // no gaps show between them.
        float t = (static_cast<float>(i) + 0.5f) / strips;
        Bar(list, frame, {0, -h * 0.5f + step * (static_cast<float>(i) + 0.5f)},
            {base * (1.0f - t), step * 1.05f}, 0.0f);
      }
      break;
    }
    case Shape::Cross:
      Bar(list, frame, {0, 0}, {0.2f, 1.0f}, 45.0f);
      Bar(list, frame, {0, 0}, {0.2f, 1.0f}, -45.0f);
      break;
    case Shape::None:
      break;
  }
}

// The list takes top-left corners, so a shape starts at the centre minus half its own extent. A
// circle of size 100 starts 45 left of and above the centre and measures 90.
void ColourSymbols::AddScreen(DrawList& list, Shape shape, const glm::vec2& centre, float size,
                              const glm::vec4& colour) {
  const glm::vec2 half(size * 0.5f);
  switch (shape) {
    case Shape::Circle:
      list.AddImage(centre - half * 0.9f, half * 1.8f, "circle", colour);
      break;
    case Shape::Square:
      list.AddPanel(centre - half * 0.8f, half * 1.6f, colour, size * 0.08f);
      break;
    case Shape::Diamond: {
      // The side is 0.68 of the size, so the diagonal is 0.68 * 1.41 = 0.96 of it and the turned
      // square still fits the size.
      UiDraw& d = list.AddPanel(centre - half * 0.68f, half * 1.36f, colour, size * 0.06f);
      d.rotation = 45.0f;
      break;
    }
    case Shape::Triangle: {
      // Filled, point up (screen y grows downwards), from strips narrowing towards the point.
      const int strips = 10;
      const float h = size * 0.86f, step = h / strips;
      for (int i = 0; i < strips; ++i) {
        // Here the first strip is the point, 0.05 of the size wide, and the last is the base at
        // 0.95. Panels are placed by their top edge, so the position uses i without the half step
        // that the width needs.
        float t = (static_cast<float>(i) + 0.5f) / strips;
        float w = size * t;
        list.AddPanel(centre + glm::vec2(-w * 0.5f, -h * 0.5f + step * static_cast<float>(i)),
                      {w, step * 1.05f}, colour, 0.0f);
      }
      break;
    }
    case Shape::Cross:
      list.AddImage(centre - half, half * 2.0f, "cross", colour);
      break;
    case Shape::None:
      break;
  }
}

void ColourSymbols::AddToBrick(const MeshView& mesh, DrawList& list) {
  if (mesh.renderer.mesh != "brick" || !mesh.renderer.gameObject->GetComponent<Brick>()) return;
  Shape shape = Of(Palette(), ToColor(mesh.color));
  if (shape == Shape::None) return;
  glm::vec3 x(mesh.model[0]), y(mesh.model[1]), z(mesh.model[2]);
  // The column lengths are the brick's scale along its axes. Dividing by them gives AddFlat the
  // unit vectors it needs, so a zero length has to be rejected first.
  float lx = glm::length(x), ly = glm::length(y), lz = glm::length(z);
  if (!(lx > 0.0f && ly > 0.0f && lz > 0.0f)) return;
  glm::vec3 top = glm::vec3(mesh.model * glm::vec4(0, 0.5f, 0, 1));
  // The shorter horizontal side sets the size, so the symbol stays on the top face: sides of 1.0
  // and 0.5 give 0.31.
  AddFlat(list, shape, top, x / lx, y / ly, z / lz, 0.62f * std::min(lx, lz));
}

void ColourSymbols::AddToPlotsAndPanels(DrawList& list) {
  const ColorsInformation* palette = Palette();
  if (!palette) return;
  if (LevelController* level = LevelController::Instance.Get()) {
    for (const Platform& plot : level->platforms) {
      GameObject* spot = plot.spawnPoint.Get();
      // A plot whose spawn point is gone or that has no player material yet gets no symbol.
      if (!spot || !plot.materialPlayer) continue;
      Shape shape = Of(palette, plot.materialPlayer->color);
      Vector3 p = spot->transform->GetPosition();
      // On the pad, in front of the landmark (the camera looks along +z).
      AddFlat(list, shape, {p.x, p.y + 0.03f, p.z - 2.4f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.5f);
    }
  }
  // Score panels: coloured rounded boxes with a palette colour; the symbol sits at their left end.
  const size_t count = list.ui.size();
  // The count is taken before the loop because badges and symbols are appended to the same list;
  // they must not be examined as panels themselves.
  for (size_t i = 0; i < count; ++i) {
    // Copied, because the additions below can move the list's storage while the item's position
    // and size are still needed.
    const UiDraw item = list.ui[i];
    // A panel is an image item without an image name that is at least 2.5 times as wide as high:
    // 200 by 60 passes, 120 by 60 does not.
    if (item.kind != UiDraw::Kind::Image || !item.image.empty() || item.size.x < item.size.y * 2.5f) continue;
    Shape shape = Of(palette, ToColor(item.color));
    if (shape == Shape::None) continue;
    // A white badge just right of the panel, clear of its name and count.
    float d = item.size.y * 0.8f;
    // For a panel 50 high the badge is 40 wide and its centre lies 26 beyond the right edge, which
    // leaves a gap of 6.
    glm::vec2 centre = item.position + glm::vec2(item.size.x + d * 0.65f, item.size.y * 0.5f);
    UiDraw& badge =
        list.AddImage(centre - glm::vec2(d * 0.5f), glm::vec2(d), "circle", {1.0f, 1.0f, 1.0f, 0.95f});
    // Set before AddScreen adds further items, after which the badge reference may no longer be
    // valid.
    badge.shadowOffset = glm::vec2(0, item.size.y * 0.08f);
    AddScreen(list, shape, centre, d * 0.56f, kInk);
  }
}
