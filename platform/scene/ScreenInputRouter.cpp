/*
 * Passes raw key and pointer events on to the input system, or presses to the ad SDK. Route
 * decides at the press who owns a pointer and which anchor it uses, and stores that in held; later
 * moves and the release follow the stored record. ReleaseAll ends those presses early, from the
 * last point seen.
 */
#include "platform/scene/ScreenInputRouter.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/input/InputSystem.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/sdk/AdMediation.h"

namespace {

Key KeyFromName(const std::string& name) {
  static const std::map<std::string, Key> keys = {
      {"W", Key::W},         {"A", Key::A},           {"S", Key::S},       {"D", Key::D},
      {"Up", Key::Up},       {"Down", Key::Down},     {"Left", Key::Left}, {"Right", Key::Right},
      {"Space", Key::Space}, {"Escape", Key::Escape}, {"P", Key::P},       {"M", Key::M},
      {"F3", Key::F3},       {"F11", Key::F11},       {"F12", Key::F12}};
  auto it = keys.find(name);
  return it == keys.end() ? Key::None : it->second;
}

bool Inside(const glm::vec2& p, const glm::vec2& topLeft, const glm::vec2& size) {
  return p.x >= topLeft.x && p.y >= topLeft.y && p.x <= topLeft.x + size.x && p.y <= topLeft.y + size.y;
}

}  // namespace

void ScreenInputRouter::Route(Engine& engine, const ScreenLayout& layout, const RawInputEvent& e) {
  InputSystem& input = InputSystem::Of(engine);
  if (e.type == RawInputEvent::Type::KeyDown || e.type == RawInputEvent::Type::KeyUp) {
    Key k = KeyFromName(e.key);
    // Auto-repeat is dropped, so holding a key gives a single KeyDown. Names not in the table come
    // back as None and stop here.
    if (k == Key::None || e.repeat) return;
    if (e.type == RawInputEvent::Type::KeyDown)
      input.KeyDown(k);
    else
      input.KeyUp(k);
    return;
  }
  if (!std::isfinite(e.x) || !std::isfinite(e.y)) return;
  const bool touch = e.pointerId != 0;
  if (touch) {
    // One finger drives the game (the stick or a tap); others are ignored.
    if (e.type == RawInputEvent::Type::PointerDown && primaryTouch < 0) primaryTouch = e.pointerId;
    if (e.pointerId != primaryTouch) return;
  }
  const PointerDevice device = touch ? PointerDevice::Touchscreen : PointerDevice::Mouse;
  // Window pixels become canvas units: pixel 540 at scale 0.5 is 1080. A scale that is not
  // positive would break the division, so 1 stands in.
  const float scale = layout.canvas.scale > 0.0f ? layout.canvas.scale : 1.0f;
  const glm::vec2 p(e.x / scale, e.y / scale);
  auto toReference = [&](const glm::vec2& anchor) {
    glm::vec2 r = layout.ToReference(p, anchor);
    return Vector2{r.x, r.y};
  };

  switch (e.type) {
    case RawInputEvent::Type::PointerDown: {
      Held h;
      h.touch = touch;
      h.last = p;
      if (AdMediation* ads = engine.GetSystem<AdMediation>()) {
        // A full-screen advertisement takes every new press, wherever it lands, so none reaches
        // the game beneath it.
        if (layout.adShowing) {
          if (layout.adCanClose && Inside(p, layout.adCloseTopLeft, layout.adCloseSize))
            ads->PressClose();
          else
            ads->Click();
          h.toGame = false;
        } else if (layout.bannerShowing && Inside(p, layout.bannerTopLeft, layout.bannerSize)) {
          ads->ClickBanner();
          h.toGame = false;
        }
      }
      if (h.toGame) {
        h.anchor = layout.AnchorAt(p);
        input.PointerDown(device, toReference(h.anchor));
      }
      // Presses taken by an advertisement are stored too, so that their moves and release are
      // swallowed as well.
      held[e.pointerId] = h;
      break;
    }
    case RawInputEvent::Type::PointerMove: {
      auto it = held.find(e.pointerId);
      if (it == held.end()) {
        // A mouse with no button held still reports its position, using the centre anchor.
        if (!touch) input.PointerMove(device, toReference({0.5f, 0.5f}));  // hover
        break;
      }
      it->second.last = p;
      if (it->second.toGame) input.PointerMove(device, toReference(it->second.anchor));
      break;
    }
    case RawInputEvent::Type::PointerUp: {
      auto it = held.find(e.pointerId);
      if (it != held.end()) {
        if (it->second.toGame) input.PointerUp(device, toReference(it->second.anchor));
        held.erase(it);
      }
      // Only the primary finger gets this far. The next finger to go down takes over; one already
      // resting on the screen stays ignored, since only a press can claim the slot.
      if (touch) primaryTouch = -1;
      break;
    }
    default:
      break;
  }
}

void ScreenInputRouter::ReleaseAll(Engine& engine, const ScreenLayout& layout) {
  InputSystem& input = InputSystem::Of(engine);
  for (const auto& [id, h] : held) {
    if (!h.toGame) continue;
    // The anchor from the press is used again, so the release lands in the same coordinates as the
    // drag before it.
    glm::vec2 r = layout.ToReference(h.last, h.anchor);
    input.PointerUp(h.touch ? PointerDevice::Touchscreen : PointerDevice::Mouse, Vector2{r.x, r.y});
  }
  held.clear();
  primaryTouch = -1;
}
