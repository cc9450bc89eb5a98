/*
 * Keeps the settings panel's state, places its controls, draws them and reacts to presses.
 * SetScreen decides which controls exist, so it has to run before Add or Press. Both of those take
 * their rectangles from Layout, which is why a control is pressed exactly where it is drawn. Press
 * edits the settings directly and raises `changed`, while `resume` and `restart` are raised as
 * requests and not acted on here.
 */
#include "game/presentation/SettingsPanel.h"

#include "platform/scene/DrawList.h"

namespace {

constexpr float kPanelWidth = 860.0f, kRowHeight = 132.0f, kTitleHeight = 190.0f;
// This order is the order of the rows from top to bottom; kRowCount and the panel's height follow
// from the list.
const SettingsPanel::Control kRows[] = {
    SettingsPanel::Control::SoundEffects, SettingsPanel::Control::ColourSymbols,
    SettingsPanel::Control::Vibration, SettingsPanel::Control::FrameStats, SettingsPanel::Control::Msaa};
constexpr int kRowCount = static_cast<int>(sizeof kRows / sizeof kRows[0]);

bool Inside(const glm::vec2& p, const SettingsPanel::Placed& c) {
  // The right and bottom edges are excluded, so two controls that touch do not both claim a point.
  return p.x >= c.topLeft.x && p.y >= c.topLeft.y && p.x < c.topLeft.x + c.size.x &&
         p.y < c.topLeft.y + c.size.y;
}

glm::vec2 PanelSize() {
  // With five rows the height is 190 + 5 * 132 + 200 = 1050. The last 200 hold the Done button,
  // 120 high, with 50 left beneath it.
  return {kPanelWidth, kTitleHeight + kRowHeight * kRowCount + 200.0f};
}

}  // namespace

void SettingsPanel::SetScreen(bool prompt, bool isPaused) {
  startPrompt = prompt;
  paused = isPaused;
  if (!startPrompt && !paused) open = false;  // play goes on: the panel belongs to a screen that is gone
}

std::vector<SettingsPanel::Placed> SettingsPanel::Layout(const glm::vec2& canvas) const {
  std::vector<Placed> out;
  // An open panel returns its own controls alone, so the gear and the pause buttons beneath it are
  // neither drawn nor pressable.
  if (open) {
    glm::vec2 size = PanelSize(), at = (canvas - size) * 0.5f;
    for (int i = 0; i < kRowCount; ++i) {
      out.push_back({kRows[i],
                     at + glm::vec2(40, kTitleHeight + kRowHeight * static_cast<float>(i)),
                     {size.x - 80, kRowHeight - 16}});
    }
    out.push_back({Control::Done, at + glm::vec2(size.x * 0.5f - 180, size.y - 170), {360, 120}});
    return out;
  }
  // During play there are no controls, so presses pass through to the game.
  if (!startPrompt && !paused) return out;
  // Top right, clear of the score panels on the left and the level banner in the middle.
  out.push_back({Control::Gear, {canvas.x - 170, 40}, {130, 130}});
  if (paused) {
    // Under the window's pause box (760 x 420, centred).
    glm::vec2 below(canvas.x * 0.5f, canvas.y * 0.5f + 250);
    // The two buttons span -380..-20 and 20..380, together as wide as the 760 box. Starting 250
    // below the centre leaves 40 under the box's lower edge at 210.
    out.push_back({Control::Resume, below + glm::vec2(-380, 0), {360, 130}});
    out.push_back({Control::Restart, below + glm::vec2(20, 0), {360, 130}});
  }
  return out;
}

std::string SettingsPanel::Label(Control c) {
  switch (c) {
    case Control::SoundEffects:
      return "Sound effects";
    case Control::ColourSymbols:
      return "Colour symbols";
    case Control::Vibration:
      return "Vibration";
    case Control::FrameStats:
      return "Frame statistics";
    case Control::Msaa:
      return "Multisampling";
    case Control::Done:
      return "DONE";
    case Control::Resume:
      return "RESUME";
    case Control::Restart:
      return "RESTART";
    case Control::Gear:
      return "\u2699";
  }
  // Reached just for a value outside the enum. Without a default case, a compiler can warn when a
  // new control has no label.
  return "";
}

std::string SettingsPanel::Value(Control c) const {
  auto onOff = [](bool v) { return std::string(v ? "ON" : "OFF"); };
  switch (c) {
    case Control::SoundEffects:
      return onOff(settings.soundEffects);
    case Control::ColourSymbols:
      return onOff(settings.colourSymbols);
    case Control::Vibration:
      return onOff(settings.vibration);
    case Control::FrameStats:
      return onOff(settings.frameStats);
    case Control::Msaa:
      // The setting is a string: "auto" and "0" get words, anything else is shown as a factor, so
      // "4" reads 4×.
      if (settings.msaa == "auto") return "AUTO";
      if (settings.msaa == "0") return "OFF";
      return settings.msaa + "\u00d7";
    default:
      return "";
  }
}

bool SettingsPanel::Press(const glm::vec2& point, const glm::vec2& canvas) {
  // The first control that contains the point takes the press and ends the loop, so changing
  // `open` inside it cannot affect a list still in use.
  for (const Placed& c : Layout(canvas)) {
    if (!Inside(point, c)) continue;
    switch (c.control) {
      case Control::Gear:
        open = true;
        break;
      case Control::Done:
        open = false;
        break;
      case Control::Resume:
        resume = true;
        break;
      case Control::Restart:
        restart = true;
        break;
      case Control::SoundEffects:
        settings.soundEffects = !settings.soundEffects;
        changed = true;
        break;
      case Control::ColourSymbols:
        settings.colourSymbols = !settings.colourSymbols;
        changed = true;
        break;
      case Control::Vibration:
        settings.vibration = !settings.vibration;
        changed = true;
        break;
      case Control::FrameStats:
        settings.frameStats = !settings.frameStats;
        changed = true;
        break;
      case Control::Msaa:
        settings.NextMsaa();
        changed = true;
        break;
    }
    return true;
  }
  // An open panel also takes presses that hit no control, so a tap on the dimmed surroundings does
  // not reach what lies behind.
  return open;
}

void SettingsPanel::Add(DrawList& list, const glm::vec2& canvas) const {
  const glm::vec4 blue(0.2f, 0.45f, 0.95f, 1.0f), grey(0.35f, 0.4f, 0.5f, 1.0f), white(1.0f);
  if (open) {
    list.AddPanel({0, 0}, canvas, {0.05f, 0.08f, 0.16f, 0.6f}, 0.0f);
    glm::vec2 size = PanelSize(), at = (canvas - size) * 0.5f;
    UiDraw& panel = list.AddPanel(at, size, {1.0f, 1.0f, 1.0f, 0.98f}, 60.0f);
    panel.shadowOffset = {0, 14};
    list.AddText("SETTINGS", at + glm::vec2(0, 40), {size.x, 120}, 96.0f, blue);
  }
  // Controls are added after the backdrop and the panel, which would otherwise cover them.
  for (const Placed& c : Layout(canvas)) {
    switch (c.control) {
      case Control::Gear: {
        UiDraw& b = list.AddImage(c.topLeft, c.size, "circle", {1.0f, 1.0f, 1.0f, 0.92f});
        b.shadowOffset = {0, 6};
        list.AddText(Label(c.control), c.topLeft + glm::vec2(0, 4), c.size, 96.0f, blue);
        break;
      }
      case Control::Done:
      case Control::Resume:
      case Control::Restart: {
        glm::vec4 fill = c.control == Control::Restart ? glm::vec4(0.98f, 0.62f, 0.18f, 1.0f)
                                                       : glm::vec4(0.28f, 0.8f, 0.36f, 1.0f);
        UiDraw& b = list.AddPanel(c.topLeft, c.size, fill, c.size.y * 0.5f);
        b.shadowOffset = {0, 10};
        // The darkening would scale alpha as well, so it is applied to the colour alone and alpha
        // is set back to 1.
        b.shadowColor = glm::vec4(glm::vec3(DrawList::DimOf(fill)) * 0.85f, 1.0f);
        list.AddText(Label(c.control), c.topLeft, c.size, 56.0f, white);
        break;
      }
      default: {
        list.AddPanel(c.topLeft, c.size, {0.93f, 0.95f, 0.99f, 1.0f}, 30.0f);
        // In a row 780 wide the label covers 36 to 516 and the value pill starts at 536, so they
        // do not meet.
        list.AddText(Label(c.control), c.topLeft + glm::vec2(36, 0), {c.size.x - 300, c.size.y}, 54.0f, grey,
                     UiAlign::Left);
        std::string v = Value(c.control);
        // The pill's colour hangs on the exact text "OFF" from Value; "AUTO" and a sample factor
        // count as on. Rewording it there needs the same change here.
        bool on = v != "OFF";
        glm::vec2 pill(220, c.size.y - 36), pillAt = c.topLeft + glm::vec2(c.size.x - pill.x - 24, 18);
        list.AddPanel(pillAt, pill, on ? blue : glm::vec4(0.72f, 0.75f, 0.82f, 1.0f), pill.y * 0.5f);
        list.AddText(v, pillAt, pill, 48.0f, white);
        break;
      }
    }
  }
}
