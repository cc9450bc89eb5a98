#include "game/presentation/HouseAdArt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Engine.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/sdk/AdMediation.h"

void HouseAdArt::Add(Engine& engine, DrawList& list, ScreenLayout& layout) {
  AdMediation* ads = engine.GetSystem<AdMediation>();
  if (!ads) return;
  const glm::vec2 cs = layout.canvas.size;
  AdBanner banner = ads->Banner();
  if (banner.created && banner.visible && banner.loaded) {
    glm::vec2 size(std::min(cs.x, 1080.0f), 150.0f);
    glm::vec2 at((cs.x - size.x) * 0.5f, cs.y - size.y);
    list.AddPanel(at, size, {0.98f, 0.98f, 1.0f, 1.0f}, 0.0f);
    list.AddPanel(at, {size.x, 4}, {0.85f, 0.87f, 0.93f, 1.0f}, 0.0f);
    UiDraw& tag = list.AddPanel(at + glm::vec2(24, 45), {84, 60}, {1.0f, 0.75f, 0.1f, 1.0f}, 14.0f);
    (void)tag;
    list.AddText("AD", at + glm::vec2(24, 45), {84, 60}, 34.0f, {1, 1, 1, 1});
    list.AddText("Brick Builder Deluxe - tap to play!", at + glm::vec2(130, 0), {size.x - 160, size.y}, 40.0f,
                 {0.25f, 0.3f, 0.45f, 1.0f}, UiAlign::Left);
    layout.bannerShowing = true;
    layout.bannerTopLeft = at;
    layout.bannerSize = size;
  }
  AdOverlay ad = ads->Overlay();
  if (!ad.showing) return;
  layout.adShowing = true;
  list.AddPanel({0, 0}, cs, {0.06f, 0.08f, 0.15f, 0.92f}, 0.0f);
  glm::vec2 card(900, 1300);
  glm::vec2 at = (cs - card) * 0.5f;
  UiDraw& panel = list.AddPanel(at, card, {0.3f, 0.55f, 1.0f, 1.0f}, 60.0f);
  panel.shadowOffset = {0, 20};
  list.AddImage(at + glm::vec2(250, 260), {400, 400}, "star", {1.0f, 0.85f, 0.2f, 1.0f});
  UiDraw& title = list.AddText(ad.format == AdFormat::Rewarded ? "WATCH & WIN" : "BRICK BUILDER\nDELUXE",
                               at + glm::vec2(40, 720), {card.x - 80, 260}, 96.0f, {1, 1, 1, 1});
  title.outlineWidth = 6.0f;
  title.outlineColor = {0.1f, 0.25f, 0.6f, 1};
  UiDraw& play = list.AddPanel(at + glm::vec2(200, 1060), {500, 130}, {0.3f, 0.85f, 0.4f, 1.0f}, 65.0f);
  play.shadowOffset = {0, 12};
  play.shadowColor = {0.15f, 0.5f, 0.2f, 1.0f};
  list.AddText("PLAY NOW", at + glm::vec2(200, 1060), {500, 130}, 60.0f, {1, 1, 1, 1});
  list.AddText("Advertisement", at + glm::vec2(0, 40), {card.x, 70}, 38.0f, {1, 1, 1, 0.8f});
  glm::vec2 close(at.x + card.x - 130, at.y + 30);
  glm::vec2 closeSize(100, 100);
  if (ad.CanClose()) {
    list.AddImage(close, closeSize, "circle", {0, 0, 0, 0.45f});
    list.AddImage(close + glm::vec2(22), closeSize - glm::vec2(44), "cross", {1, 1, 1, 1});
    layout.adCanClose = true;
    layout.adCloseTopLeft = close - glm::vec2(20);  // a little larger than drawn, easy to hit
    layout.adCloseSize = closeSize + glm::vec2(40);
  } else {
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%d", static_cast<int>(std::ceil(std::max(0.0f, ad.CloseCountdown()))));
    list.AddImage(close, closeSize, "circle", {0, 0, 0, 0.45f});
    list.AddText(seconds, close, closeSize, 52.0f, {1, 1, 1, 1});
  }
}
