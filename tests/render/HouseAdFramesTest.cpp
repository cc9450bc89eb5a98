// The house advertisements as the window draws them: each of the three pieces on the full-screen
// card with the banner below, offscreen. The pictures stay in $BRICKYARD_SHOTS (or the test temp
// folder) as house-ad-<piece>.png to look at.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RenderTestWindow.h"
#include "game/persistence/Data_LoaderController.h"
#include "game/presentation/GamePresenter.h"
#include "game/presentation/HouseAdArt.h"
#include "platform/core/Engine.h"
#include "platform/sdk/AdSettings.h"
#include "platform/sdk/HouseAdNetwork.h"

namespace {

const char* const kInterstitial = "0123456789abcdef";
const char* const kBanner = "fedcba9876543210";

void StepSeconds(Engine& engine, double seconds) {
  for (int i = 0; i < static_cast<int>(seconds * 60); ++i) engine.Step();
}

}  // namespace

TEST(HouseAdFrames, EachPieceDrawsItsPictureOnTheCardAboveTheBanner) {
  REQUIRE_WINDOW(w);
  GamePresenter presenter;
  w->Scene().SetPresenter(&presenter);
  const struct {
    HouseAdArt::Piece piece;
    const char* name;
    glm::vec3 mark;  ///< a colour only that piece's picture shows much of
  } pieces[] = {
      {HouseAdArt::Piece::Landmark, "landmark", {0.90f, 0.20f, 0.18f}},     // the lighthouse's red bands
      {HouseAdArt::Piece::NextLevel, "next-level", {0.18f, 0.78f, 0.30f}},  // the green steps
      {HouseAdArt::Piece::ColourSymbols, "colour-symbols", {0.98f, 0.80f, 0.12f}},  // the yellow brick
  };
  for (const auto& p : pieces) {
    SCOPED_TRACE(p.name);
    int level = 1;
    while (HouseAdArt::PieceFor(level) != p.piece) ++level;
    Data_LoaderController::SetInt("level", level);
    Engine engine;
    AdSettings settings;
    settings.account.sdkKey = std::string(86, 'k');
    settings.account.adUnitId = kInterstitial;
    settings.account.bannerAdUnitId = kBanner;
    settings.reachability = "online";
    settings.seed = 1;
    AdMediation* ads = engine.AddSystem<AdMediation>(std::make_unique<HouseAdNetwork>(settings));
    ads->SetSdkKey(settings.account.sdkKey);
    ads->InitializeSdk();
    StepSeconds(engine, 1.0);
    ads->CreateBanner(kBanner, BannerPosition::BottomCenter);
    ads->ShowBanner(kBanner);
    ads->LoadInterstitial(kInterstitial);
    StepSeconds(engine, 1.0);
    ASSERT_TRUE(ads->IsInterstitialReady(kInterstitial));
    ads->ShowInterstitial(kInterstitial);
    StepSeconds(engine, 4.0);
    ASSERT_TRUE(ads->Overlay().CanClose());
    w->RenderScene(engine);
    ASSERT_TRUE(w->SaveScreenshot(ShotPath(std::string("house-ad-") + p.name + ".png")));
    Frame f;
    ASSERT_TRUE(w->GetRenderer().ReadPixels(f.rgba, f.width, f.height));
    EXPECT_GT(f.Share({0.3f, 0.55f, 1.0f}, 0.06f), 0.2) << "no card";
    EXPECT_GT(f.Share(p.mark, 0.08f), 0.004) << "no picture of this piece";
    // The banner along the bottom edge, dimmed by the card's backdrop like the arena: still lighter.
    int lighter = 0;
    for (int x = 0; x < f.width; ++x) lighter += f.At(x, f.height - 3).r > f.At(x, 3).r + 0.02f;
    EXPECT_GT(lighter, f.width / 3) << "no banner";
  }
  w->Scene().SetPresenter(nullptr);
}
