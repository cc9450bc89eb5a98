#pragma once
#include <glm/glm.hpp>
#include <map>

#include "platform/scene/RawInputListener.h"

class Engine;
struct ScreenLayout;

/// Turns the window's raw events into the engine's input feed: pointers in the UI's reference
/// units (origin bottom-left; a press keeps the canvas anchor of the button under it for its
/// whole drag, so anchored buttons are hit where they are drawn), keys as input keys. Presses on
/// a house advertisement or the banner go to the ad SDK instead of the game.
class ScreenInputRouter {
 public:
  void Route(Engine& engine, const ScreenLayout& layout, const RawInputEvent& event);
  /// Lifts every pointer still held (the window lost focus mid-drag).
  void ReleaseAll(Engine& engine, const ScreenLayout& layout);

 private:
  struct Held {
    glm::vec2 anchor{0.5f};
    glm::vec2 last{0.0f};  ///< canvas point of the last event
    bool toGame = true;
    bool touch = false;
  };
  std::map<int, Held> held;
  int primaryTouch = -1;
};
