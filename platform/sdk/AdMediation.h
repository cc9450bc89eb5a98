#pragma once
#include <string>

#include "platform/core/EngineSystem.h"
#include "platform/core/EventSlot.h"
#include "platform/sdk/AdSettings.h"

enum class AdFormat { Interstitial, Rewarded, Banner };
enum class BannerPosition { BottomCenter };

/// What a full-screen advertisement on screen looks like, for the renderer and the autopilot.
struct AdOverlay {
  bool showing = false;
  AdFormat format = AdFormat::Interstitial;
  std::string adUnitId;
  float elapsed = 0;     ///< time on screen [s]
  float closeAfter = 0;  ///< the close control appears at this elapsed time [s]
  float duration = 0;    ///< length of the advertisement; a rewarded one grants its reward at its end [s]
  bool clicked = false;
  bool rewardGranted = false;

  bool CanClose() const { return showing && elapsed >= closeAfter; }
  /// Seconds until the close control appears (0 once it has).
  float CloseCountdown() const { return CanClose() || !showing ? 0.0f : closeAfter - elapsed; }
};

/// The banner's state, for the renderer.
struct AdBanner {
  std::string adUnitId;
  bool created = false;
  bool visible = false;  ///< asked to be on screen
  bool loaded = false;   ///< has an advertisement to show
  BannerPosition position = BannerPosition::BottomCenter;
};

/// The ad-mediation SDK as the game uses it: interstitial, rewarded and banner advertisements by
/// ad unit id. Every notification names its ad unit and is raised on the main loop, from Update,
/// which the engine calls once per frame with the unscaled frame time (advertisements run while the
/// game is paused). Add it with `engine.AddSystem<AdMediation>(...)` and find it with
/// `engine.GetSystem<AdMediation>()`.
///
/// Full-screen advertisements and the banner are drawn by the game for SDKs that do not draw their
/// own (the house network): Overlay/Banner describe them, PressClose/Click/ClickBanner are the
/// player's controls. An SDK that draws its own reports nothing showing.
class AdMediation : public EngineSystem {
 public:
  // --- start-up ---------------------------------------------------------------------------------
  virtual void SetSdkKey(const std::string& sdkKey) = 0;
  /// Starts the SDK; onSdkInitialized is raised once it is ready (never inside this call).
  virtual void InitializeSdk() = 0;
  virtual bool IsInitialized() const = 0;
  /// The publisher's account values the app set the SDK up with (from the ads settings).
  virtual const AdAccount& Account() const = 0;

  // --- interstitial -----------------------------------------------------------------------------
  /// Asks for one advertisement; a request for a unit that is already loading is not sent again.
  virtual void LoadInterstitial(const std::string& adUnitId) = 0;
  virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
  virtual void ShowInterstitial(const std::string& adUnitId) = 0;

  // --- rewarded ---------------------------------------------------------------------------------
  virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
  virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
  virtual void ShowRewardedAd(const std::string& adUnitId) = 0;

  // --- banner -----------------------------------------------------------------------------------
  /// Creates the banner (hidden) and starts loading it.
  virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
  virtual void ShowBanner(const std::string& adUnitId) = 0;
  virtual void HideBanner(const std::string& adUnitId) = 0;

  // --- presentation -----------------------------------------------------------------------------
  virtual AdOverlay Overlay() const = 0;
  virtual AdBanner Banner() const = 0;
  /// The player's close control; false (and nothing happens) while no close control is shown.
  virtual bool PressClose() = 0;
  /// The player taps the full-screen advertisement; false when none is showing.
  virtual bool Click() = 0;
  /// The player taps the banner; false when it is not on screen.
  virtual bool ClickBanner() = 0;

  /// Advances timers and raises the notifications that are due [unscaledDt: s].
  virtual void Update(float unscaledDt) = 0;
  void Frame(Engine& engine, float dt) override;

  // --- notifications (adUnitId first) -----------------------------------------------------------
  EventSlot<> onSdkInitialized;

  EventSlot<const std::string&> onInterstitialLoaded;
  EventSlot<const std::string&, int> onInterstitialLoadFailed;  ///< error code
  EventSlot<const std::string&> onInterstitialDisplayed;
  EventSlot<const std::string&, int> onInterstitialDisplayFailed;  ///< error code
  EventSlot<const std::string&> onInterstitialClicked;
  EventSlot<const std::string&> onInterstitialHidden;

  EventSlot<const std::string&> onRewardedAdLoaded;
  EventSlot<const std::string&, int> onRewardedAdLoadFailed;
  EventSlot<const std::string&> onRewardedAdDisplayed;
  EventSlot<const std::string&, int> onRewardedAdDisplayFailed;
  EventSlot<const std::string&> onRewardedAdClicked;
  EventSlot<const std::string&> onRewardedAdHidden;
  EventSlot<const std::string&, const std::string&, int> onRewardedAdReceivedReward;  ///< label, amount

  EventSlot<const std::string&> onBannerLoaded;
  EventSlot<const std::string&, int> onBannerLoadFailed;
  EventSlot<const std::string&> onBannerClicked;
};
