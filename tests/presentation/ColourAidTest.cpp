// The colour-blind aid's symbols and the settings panel's controls.
#include <gtest/gtest.h>

#include <set>

#include "game/bricks/ColorsInformation.h"
#include "game/presentation/ColourSymbols.h"
#include "game/presentation/SettingsPanel.h"
#include "platform/core/AssetDatabase.h"
#include "platform/scene/DrawList.h"
#include "support/TestPalette.h"

namespace {
using Shape = ColourSymbols::Shape;
using Control = SettingsPanel::Control;
// Layout and Press must be given the same canvas size, or a point found through one would miss the
// control in the other.
const glm::vec2 kCanvas(1080, 1920);

TEST(ColourSymbols, TheShippedPaletteNamesADistinctSymbolPerColour) {
  AssetDatabase db;
  db.root = BRICKYARD_ASSETS_DIR;
  auto p = db.Load<ColorsInformation>("palettes/default.palette.json");
  std::set<Shape> seen;
  // The set merges equal symbols, so two colours sharing one would leave fewer than the five
  // expected below.
  for (const auto& m : p->materials) seen.insert(ColourSymbols::Of(p.get(), m->color));
  seen.insert(ColourSymbols::Of(p.get(), p->defaultMaterial->color));
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen.count(Shape::None), 0u);
  EXPECT_EQ(ColourSymbols::Of(p.get(), Color(0.5f, 0.1f, 0.9f, 1)), Shape::None)
      << "a colour not in the palette";
}

TEST(ColourSymbols, APaletteWithoutSymbolsShowsNone) {
  auto p = test_palette::MakePalette();
  EXPECT_EQ(ColourSymbols::Of(p.get(), test_palette::kRed), Shape::None);
  EXPECT_EQ(ColourSymbols::Of(nullptr, test_palette::kRed), Shape::None);
  // Symbols pair with colours by position: kBlue gets the second entry, square, while kGreen lies
  // past the end of the list. A name that is no shape, such as blob, gives None.
  p->symbols = {"circle", "square"};  // shorter than the palette: the rest have none
  p->defaultSymbol = "blob";
  EXPECT_EQ(ColourSymbols::Of(p.get(), test_palette::kBlue), Shape::Square);
  EXPECT_EQ(ColourSymbols::Of(p.get(), test_palette::kGreen), Shape::None);
  EXPECT_EQ(ColourSymbols::Of(p.get(), test_palette::kGrey), Shape::None);
}

TEST(ColourSymbols, EveryShapeDrawsFlatAndOnScreen) {
  for (Shape s : {Shape::Circle, Shape::Square, Shape::Triangle, Shape::Diamond, Shape::Cross}) {
    DrawList list;
    ColourSymbols::AddFlat(list, s, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.4f);
    ASSERT_FALSE(list.meshes.empty());
    for (const MeshDraw& m : list.meshes) {
      // The shape is placed at height 1, so a mesh origin below 1 would be sunk into the surface
      // it marks.
      EXPECT_TRUE(m.unlit);
      EXPECT_FALSE(m.castShadow);
      EXPECT_GE(m.model[3].y, 1.0f) << "lies on the surface, not in it";
    }
    ColourSymbols::AddScreen(list, s, {100, 100}, 40.0f, glm::vec4(1.0f));
    EXPECT_FALSE(list.ui.empty());
  }
  DrawList none;
  ColourSymbols::AddFlat(none, Shape::None, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0f);
  // A NaN size must add nothing. Every ordered comparison with NaN is false, so a guard written
  // only as size <= 0 would let it through.
  ColourSymbols::AddFlat(none, Shape::Circle, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, std::nanf(""));
  EXPECT_TRUE(none.meshes.empty());
}

// Looks the control up in the current layout, so the tests follow the panel if its rows move. A
// missing control records a failure without stopping the test, and the point returned lies off the
// canvas.
glm::vec2 CentreOf(const SettingsPanel& panel, Control control) {
  for (const auto& c : panel.Layout(kCanvas)) {
    if (c.control == control) return c.topLeft + c.size * 0.5f;
  }
  ADD_FAILURE() << "control not shown";
  return {-1, -1};
}

TEST(SettingsPanel, GearOpensThePanelWhoseRowsToggleTheSettings) {
  SettingsPanel panel;
  // As used in these tests, the first flag is the start prompt and the second the pause screen;
  // with both false, play is running.
  panel.SetScreen(false, false);
  EXPECT_TRUE(panel.Layout(kCanvas).empty()) << "nothing during play";
  EXPECT_FALSE(panel.Press({540, 960}, kCanvas)) << "play's presses go to the game";

  panel.SetScreen(true, false);
  // Press returns whether the panel took the tap. False leaves it to the game, so only the gear
  // may claim taps here while the panel is closed.
  EXPECT_FALSE(panel.Press({540, 1500}, kCanvas)) << "the start prompt's tap still starts play";
  ASSERT_TRUE(panel.Press(CentreOf(panel, Control::Gear), kCanvas));
  ASSERT_TRUE(panel.Open());

  // A copy, so that the comparison after the press is with the old values and not with the live
  // settings.
  const GameSettings before = panel.Settings();
  EXPECT_TRUE(panel.Press({5, 5}, kCanvas)) << "outside the open panel: taken, nothing changes";
  EXPECT_FALSE(panel.TakeChanged());
  EXPECT_EQ(panel.Settings(), before);

  for (Control c : {Control::SoundEffects, Control::ColourSymbols, Control::Vibration, Control::FrameStats}) {
    // Reads the shown text before the press, since each press must change it. TakeChanged then
    // reports the change once and clears it, which is why the second call is false.
    std::string was = panel.Value(c);
    ASSERT_TRUE(panel.Press(CentreOf(panel, c), kCanvas));
    EXPECT_NE(panel.Value(c), was) << SettingsPanel::Label(c);
    EXPECT_TRUE(panel.TakeChanged());
    EXPECT_FALSE(panel.TakeChanged());
  }
  // Each row was pressed once, so these values also fix the defaults: colour symbols start off and
  // sound effects start on.
  EXPECT_TRUE(panel.Settings().colourSymbols);
  EXPECT_FALSE(panel.Settings().soundEffects);
  // This setting is a string, not a switch: one press from its default lands on "0", which the row
  // shows as OFF.
  panel.Press(CentreOf(panel, Control::Msaa), kCanvas);
  EXPECT_EQ(panel.Settings().msaa, "0");
  EXPECT_EQ(panel.Value(Control::Msaa), "OFF");

  panel.Press(CentreOf(panel, Control::Done), kCanvas);
  EXPECT_FALSE(panel.Open());
  // Reopened directly, because Done has just closed it and the next step must find it open to show
  // that leaving the prompt closes it.
  panel.SetOpen(true);
  panel.SetScreen(false, false);
  EXPECT_FALSE(panel.Open()) << "play started: the panel goes with the prompt";
}

TEST(SettingsPanel, PauseScreenResumesAndRestarts) {
  SettingsPanel panel;
  panel.SetScreen(false, true);
  ASSERT_TRUE(panel.Press(CentreOf(panel, Control::Resume), kCanvas));
  EXPECT_TRUE(panel.TakeResume());
  EXPECT_FALSE(panel.TakeResume());
  EXPECT_FALSE(panel.TakeRestart());
  // Taking the resume request does not leave the pause screen; that changes through SetScreen, so
  // Restart is still laid out here.
  ASSERT_TRUE(panel.Press(CentreOf(panel, Control::Restart), kCanvas));
  EXPECT_TRUE(panel.TakeRestart());
  EXPECT_FALSE(panel.Press({540, 700}, kCanvas))
      << "elsewhere on the pause screen: the window's own tap to resume";
  EXPECT_TRUE(panel.Press(CentreOf(panel, Control::Gear), kCanvas));
  EXPECT_TRUE(panel.Open());
}

}  // namespace
