/*
 * Draws the house advertisements as plain UI elements, following the state that AdMediation
 * reports. Add handles the banner first and the full-screen card second, so both can be present in
 * one frame and the card's dark backdrop is added after the banner. The stored level picks the
 * piece, with the banner one step ahead of the card, so the two differ. The layout's flags are set
 * here but not cleared, so the caller has to pass a layout that starts out without them.
 */
#include "game/presentation/HouseAdArt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/persistence/Data_LoaderController.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/sdk/AdMediation.h"

namespace {

// The palette's four colours, so the pictures look like the arena.
const glm::vec4 kRed{0.90f, 0.20f, 0.18f, 1}, kBlue{0.15f, 0.42f, 0.95f, 1}, kGreen{0.18f, 0.78f, 0.30f, 1},
    kYellow{0.98f, 0.80f, 0.12f, 1};
const glm::vec4 kWhite{1, 1, 1, 1}, kInk{0.25f, 0.3f, 0.45f, 1};

/// A lighthouse of stacked bricks fitting `size` at `at`: red and white bands narrowing upwards,
/// the lamp room and its light.
void DrawLighthouse(DrawList& list, glm::vec2 at, glm::vec2 size) {
  const float unit = size.y / 10.0f;
  const float cx = at.x + size.x * 0.5f;
  list.AddPanel({at.x, at.y + 9.2f * unit}, {size.x, 0.8f * unit}, {0.2f, 0.45f, 0.8f, 1},
                0.3f * unit);  // sea
  // Bands go from the bottom up, 1.1 units apart but 1.2 high, so neighbours overlap by 0.1 and no
  // gap shows. The width shrinks from 0.46 to 0.285 of the picture.
  for (int band = 0; band < 6; ++band) {
    const float w = size.x * (0.46f - 0.035f * static_cast<float>(band));
    const float y = at.y + (8.0f - 1.1f * static_cast<float>(band)) * unit;
    list.AddPanel({cx - w * 0.5f, y}, {w, 1.2f * unit}, band % 2 == 0 ? kRed : kWhite, 0.15f * unit);
  }
  const float roomW = size.x * 0.34f;
  list.AddPanel({cx - roomW * 0.5f, at.y + 1.6f * unit}, {roomW, 0.4f * unit}, kInk, 0.1f * unit);
  list.AddPanel({cx - roomW * 0.4f, at.y + 0.8f * unit}, {roomW * 0.8f, 0.9f * unit}, {1.0f, 0.95f, 0.6f, 1},
                0.2f * unit);
  list.AddPanel({cx - roomW * 0.45f, at.y + 0.35f * unit}, {roomW * 0.9f, 0.5f * unit}, kRed, 0.25f * unit);
  list.AddImage({cx - 1.4f * unit, at.y - 0.3f * unit}, {2.8f * unit, 2.8f * unit}, "star",
                {1.0f, 0.9f, 0.3f, 0.55f});
}

/// Four bricks in the palette's colours, each with its symbol.
void DrawSymbolBricks(DrawList& list, glm::vec2 at, float brick, float gap) {
  // Colours and symbols pair up by index, red with the circle and so on. The pairs are written out
  // here and not read from the palette asset, so a change there has to be repeated.
  const glm::vec4 colours[] = {kRed, kBlue, kGreen, kYellow};
  const char* symbols[] = {"\u25CF", "\u25A0", "\u25B2", "\u25C6"};  // circle, square, triangle, diamond
  for (int i = 0; i < 4; ++i) {
    // The row is 4 * brick + 3 * gap wide: 248 on the banner (56 and 8) and 720 on the card (165
    // and 20), where an offset of 90 centres it in 900.
    const glm::vec2 p = at + glm::vec2(static_cast<float>(i) * (brick + gap), 0);
    UiDraw& b = list.AddPanel(p, {brick, brick}, colours[i], brick * 0.18f);
    b.shadowOffset = {0, brick * 0.08f};
    list.AddText(symbols[i], p, {brick, brick}, brick * 0.6f, kWhite);
  }
}

/// A stack of bricks climbing like steps, and the level number on a badge above them.
void DrawNextLevel(DrawList& list, glm::vec2 at, glm::vec2 size, int level) {
  const glm::vec4 colours[] = {kRed, kBlue, kGreen, kYellow};
  const float brick = size.x / 5.0f;
  // Column `col` holds col + 1 bricks, ten in total. Rows count upwards from the bottom edge while
  // y grows downwards, hence the subtraction below.
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row <= col; ++row) {
      const glm::vec2 p(at.x + (0.5f + static_cast<float>(col)) * brick,
                        at.y + size.y - static_cast<float>(row + 1) * brick * 0.8f);
      // Adding column and row gives bricks side by side or on top of each other different colours.
      list.AddPanel(p, {brick * 0.94f, brick * 0.74f}, colours[(col + row) % 4], brick * 0.12f);
    }
  UiDraw& badge = list.AddImage({at.x, at.y}, {brick * 1.8f, brick * 1.8f}, "circle", kWhite);
  badge.shadowOffset = {0, 8};
  list.AddText(std::to_string(level), {at.x, at.y}, {brick * 1.8f, brick * 1.8f}, brick * 0.9f, kBlue);
}

int StoredLevel() {
  // A stored value below 1 counts as level 1.
  return std::max(1, Data_LoaderController::GetInt("level"));
}

}  // namespace

HouseAdArt::Piece HouseAdArt::PieceFor(int level) {
  // The second modulo keeps the index in 0..2 for negative levels too: -1 % 3 is -1, which becomes
  // 2. The cast relies on kPieces matching the number of enumerators, numbered from 0.
  const int i = ((level % kPieces) + kPieces) % kPieces;
  return static_cast<Piece>(i);
}

void HouseAdArt::Add(Engine& engine, DrawList& list, ScreenLayout& layout) {
  AdMediation* ads = engine.GetSystem<AdMediation>();
  if (!ads) return;
  const glm::vec2 cs = layout.canvas.size;
  const int level = StoredLevel();
  AdBanner banner = ads->Banner();
  if (banner.created && banner.visible && banner.loaded) {
    // On a canvas wider than 1080 the banner keeps that width and is centred.
    glm::vec2 size(std::min(cs.x, 1080.0f), 150.0f);
    glm::vec2 at((cs.x - size.x) * 0.5f, cs.y - size.y);
    list.AddPanel(at, size, {0.98f, 0.98f, 1.0f, 1.0f}, 0.0f);
    list.AddPanel(at, {size.x, 4}, {0.85f, 0.87f, 0.93f, 1.0f}, 0.0f);
    list.AddPanel(at + glm::vec2(24, 45), {84, 60}, {1.0f, 0.75f, 0.1f, 1.0f}, 14.0f);
    list.AddText("AD", at + glm::vec2(24, 45), {84, 60}, 34.0f, kWhite);
    std::string line;
    // Text starts right of what is drawn before it: the "AD" badge ends at 108, the lighthouse at
    // 198 and the symbol bricks at 378, hence 130, 220 and 400.
    float textLeft = 130;
    // At stored level 7 the banner takes 8 % 3 = 2, the colour symbols, while the card takes 7 % 3
    // = 1, the next level.
    switch (PieceFor(level + 1)) {
      case Piece::Landmark:
        DrawLighthouse(list, at + glm::vec2(128, 12), {70, 126});
        line = "Build the lighthouse, brick by brick";
        textLeft = 220;
        break;
      case Piece::NextLevel:
        line = "Level " + std::to_string(level) + " is waiting - tap to play";
        break;
      case Piece::ColourSymbols:
        DrawSymbolBricks(list, at + glm::vec2(130, 47), 56, 8);
        line = "A symbol for every colour";
        textLeft = 400;
        break;
    }
    list.AddText(line, at + glm::vec2(textLeft, 0), {size.x - textLeft - 30, size.y}, 40.0f, kInk,
                 UiAlign::Left);
    layout.bannerShowing = true;
    layout.bannerTopLeft = at;
    layout.bannerSize = size;
  }
  AdOverlay ad = ads->Overlay();
  // With no overlay up, the layout's ad fields stay as they came in; the banner's may already be
  // filled.
  if (!ad.showing) return;
  layout.adShowing = true;
  list.AddPanel({0, 0}, cs, {0.06f, 0.08f, 0.15f, 0.92f}, 0.0f);
  glm::vec2 card(900, 1300);
  glm::vec2 at = (cs - card) * 0.5f;
  UiDraw& panel = list.AddPanel(at, card, {0.3f, 0.55f, 1.0f, 1.0f}, 60.0f);
  panel.shadowOffset = {0, 20};
  std::string title, subtitle;
  switch (PieceFor(level)) {
    case Piece::Landmark:
      DrawLighthouse(list, at + glm::vec2(270, 170), {360, 520});
      title = "BUILD THE\nLIGHTHOUSE";
      subtitle = "Win the level and it lights up";
      break;
    case Piece::NextLevel:
      DrawNextLevel(list, at + glm::vec2(200, 200), {500, 460}, level);
      title = "LEVEL " + std::to_string(level) + "\nIS WAITING";
      subtitle = "Three rounds, one builder left";
      break;
    case Piece::ColourSymbols:
      DrawSymbolBricks(list, at + glm::vec2(90, 400), 165, 20);
      title = "A SYMBOL FOR\nEVERY COLOUR";
      subtitle = "Turn them on in the settings";
      break;
  }
  // For a rewarded ad this replaces the subtitle of whichever piece was chosen, so it has to
  // follow the switch.
  if (ad.format == AdFormat::Rewarded) subtitle = "Watch to the end for a reward";
  UiDraw& heading = list.AddText(title, at + glm::vec2(40, 700), {card.x - 80, 260}, 96.0f, kWhite);
  heading.outlineWidth = 6.0f;
  heading.outlineColor = {0.1f, 0.25f, 0.6f, 1};
  list.AddText(subtitle, at + glm::vec2(40, 960), {card.x - 80, 70}, 44.0f, {1, 1, 1, 0.9f});
  UiDraw& play = list.AddPanel(at + glm::vec2(200, 1060), {500, 130}, {0.3f, 0.85f, 0.4f, 1.0f}, 65.0f);
  play.shadowOffset = {0, 12};
  play.shadowColor = {0.15f, 0.5f, 0.2f, 1.0f};
  list.AddText("PLAY", at + glm::vec2(200, 1060), {500, 130}, 60.0f, kWhite);
  list.AddText("Advertisement", at + glm::vec2(0, 40), {card.x, 70}, 38.0f, {1, 1, 1, 0.8f});
  glm::vec2 close(at.x + card.x - 130, at.y + 30);
  glm::vec2 closeSize(100, 100);
  if (ad.CanClose()) {
    list.AddImage(close, closeSize, "circle", {0, 0, 0, 0.45f});
    list.AddImage(close + glm::vec2(22), closeSize - glm::vec2(44), "cross", kWhite);
    layout.adCanClose = true;
    // The area grows by 20 on each side, so the 100 px button takes taps over 140 x 140. During
    // the countdown no close area is noted.
    layout.adCloseTopLeft = close - glm::vec2(20);  // a little larger than drawn, easy to hit
    layout.adCloseSize = closeSize + glm::vec2(40);
  } else {
    char seconds[16];
    // Rounding up shows 3 while 2.1 seconds remain, so 0 does not appear before the time has run
    // out; the maximum keeps a negative rest from showing.
    std::snprintf(seconds, sizeof seconds, "%d",
                  static_cast<int>(std::ceil(std::max(0.0f, ad.CloseCountdown()))));
    list.AddImage(close, closeSize, "circle", {0, 0, 0, 0.45f});
    list.AddText(seconds, close, closeSize, 52.0f, kWhite);
  }
}
