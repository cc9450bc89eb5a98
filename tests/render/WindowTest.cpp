/*
 * Feeds a GameWindow through SDL's event queue and checks its state and what it passes on as raw
 * input. Events are pushed first and then handled by PollEvents, so a test sees no change until it
 * has polled. A Recorder collects the forwarded input where that matters; tests that look only at
 * window state pass nullptr.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "RenderTestWindow.h"

namespace {

struct Recorder : RawInputListener {
  std::vector<RawInputEvent> events;
  void OnRawInput(const RawInputEvent& e) override { events.push_back(e); }
};

// Queues the press and its release together, so a single poll sees both. SDL_PushEvent copies the
// event, which is why one variable can be altered and pushed again.
void PushKey(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  SDL_PushEvent(&e);
}

}  // namespace

TEST(GameWindow, WindowKeysToggleOverlayPauseAndMute) {
  REQUIRE_WINDOW(w);
  Recorder rec;
  struct Case {
    SDL_Keycode key;
    bool (*state)(GameWindow&);
  };
  const Case cases[] = {
      {SDLK_F3, [](GameWindow& g) { return g.StatsVisible(); }},
      {SDLK_p, [](GameWindow& g) { return g.UserPaused(); }},
      {SDLK_ESCAPE, [](GameWindow& g) { return g.UserPaused(); }},
      {SDLK_m, [](GameWindow& g) { return g.Audio().Muted(); }},
  };
  // The second press puts the state back, which matters because P and Escape share UserPaused.
  // Four cases with two presses of two events give the 16 recorded events checked below.
  for (const Case& c : cases) {
    bool before = c.state(*w);
    PushKey(c.key);
    ASSERT_TRUE(w->PollEvents(&rec));
    EXPECT_NE(c.state(*w), before) << SDL_GetKeyName(c.key);
    PushKey(c.key);
    w->PollEvents(&rec);
    EXPECT_EQ(c.state(*w), before) << SDL_GetKeyName(c.key);
  }
  // Keys still reach the game.
  ASSERT_GE(rec.events.size(), 16u);
  EXPECT_EQ(rec.events[0].type, RawInputEvent::Type::KeyDown);
  EXPECT_EQ(rec.events[0].key, "F3");
  EXPECT_EQ(rec.events[1].type, RawInputEvent::Type::KeyUp);
}

TEST(GameWindow, PointerEventsArriveInDrawablePixels) {
  REQUIRE_WINDOW(w);
  Recorder rec;
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  // Both expectations of 0.5 below depend on this point being the middle of the window.
  e.button.x = 270;
  e.button.y = 480;
  SDL_PushEvent(&e);
  SDL_Event touch{};
  touch.type = SDL_FINGERMOTION;
  touch.tfinger.fingerId = 2;
  // Finger positions are fractions of the window, so 0.25 becomes a quarter of the drawable width.
  // Finger id 2 is reported as pointer 3.
  touch.tfinger.x = 0.25f;
  touch.tfinger.y = 0.75f;
  SDL_PushEvent(&touch);
  w->PollEvents(&rec);
  ASSERT_EQ(rec.events.size(), 2u);
  glm::ivec2 size = w->DrawableSize();
  EXPECT_EQ(rec.events[0].type, RawInputEvent::Type::PointerDown);
  EXPECT_EQ(rec.events[0].button, 1);
  EXPECT_NEAR(rec.events[0].normalizedX, 0.5f, 0.01f);
  EXPECT_NEAR(rec.events[0].y, 0.5f * static_cast<float>(size.y), 1.0f);
  EXPECT_EQ(rec.events[1].type, RawInputEvent::Type::PointerMove);
  EXPECT_EQ(rec.events[1].pointerId, 3);
  EXPECT_NEAR(rec.events[1].x, 0.25f * static_cast<float>(size.x), 1.0f);
}

TEST(GameWindow, LosingFocusPausesAndRegainingResumes) {
  REQUIRE_WINDOW(w);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  w->PollEvents(nullptr);
  EXPECT_TRUE(w->Paused());
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&e);
  w->PollEvents(nullptr);
  EXPECT_FALSE(w->Paused());
}

TEST(GameWindow, QuitEventEndsTheLoop) {
  REQUIRE_WINDOW(w);
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  EXPECT_FALSE(w->PollEvents(nullptr));
  // Nothing new was pushed, so this false comes from the remembered request.
  EXPECT_FALSE(w->PollEvents(nullptr)) << "a close request stays until cancelled";
  w->CancelQuit();
  EXPECT_TRUE(w->PollEvents(nullptr));
}
