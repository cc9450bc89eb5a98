#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "game/persistence/GameSettings.h"

class DrawList;

/// The gear button (on the start prompt and on the pause screen), the settings panel it opens and
/// the pause screen's resume and restart buttons. Coordinates are reference pixels of the UI
/// canvas, origin top-left. Presses are handled here; what they change the caller reads back
/// (Settings(), TakeChanged, TakeResume, TakeRestart).
class SettingsPanel {
 public:
  enum class Control {
    Gear,
    SoundEffects,
    ColourSymbols,
    Vibration,
    FrameStats,
    Msaa,
    Done,
    Resume,
    Restart
  };
  struct Placed {
    Control control;
    glm::vec2 topLeft, size;
  };

  /// The controls shown now on a canvas of `canvasSize`, in draw order.
  std::vector<Placed> Layout(const glm::vec2& canvasSize) const;
  /// Draws them; the open panel covers everything under it.
  void Add(DrawList& list, const glm::vec2& canvasSize) const;
  /// A press at `point`: true when it was taken (it then reaches nothing else). While the panel is
  /// open every press is taken; a press outside it changes nothing.
  bool Press(const glm::vec2& point, const glm::vec2& canvasSize);

  /// What is on screen: the start prompt (gear) or the pause screen (gear, resume, restart).
  void SetScreen(bool startPrompt, bool paused);
  bool Open() const { return open; }
  void SetOpen(bool value) { open = value; }

  GameSettings& Settings() { return settings; }
  const GameSettings& Settings() const { return settings; }
  bool TakeChanged() { return Take(changed); }
  bool TakeResume() { return Take(resume); }
  bool TakeRestart() { return Take(restart); }

  /// The row's label and its value as shown ("ON", "OFF", "AUTO", "4x").
  static std::string Label(Control control);
  std::string Value(Control control) const;

 private:
  static bool Take(bool& flag) {
    bool was = flag;
    flag = false;
    return was;
  }
  GameSettings settings;
  bool startPrompt = false, paused = false, open = false;
  bool changed = false, resume = false, restart = false;
};
