#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/EventSlot.h"
#include "platform/core/InstanceSlot.h"
#include "platform/core/Reflection.h"

class AdMediation;

/// Drives the ad-mediation SDK: starts it, keeps an interstitial loaded and shows it when a level is
/// loaded, keeps the banner at the bottom centre in "Level1", offers the rewarded flow, and reports
/// every step through AnalyticsManager. One live instance, kept across scene loads; a copy in a later
/// scene destroys its own object at once.
///
/// The SDK is the engine's AdMediation system; the SDK key and ad unit ids are the publisher's
/// account values it was set up with (the ads settings file). Without an AdMediation system no
/// advertisement is ever ready: nothing is loaded or shown, and the show requests report "not_available".
class AdsManager : public Component {
  BY_COMPONENT("AdsManager")

 public:
  /// The live manager.
  static inline InstanceSlot<AdsManager> Instance;
  /// A rewarded advertisement closed or failed to display.
  static inline EventSlot<> onRewardBasedVideoClosed;
  /// A rewarded advertisement granted its reward.
  static inline EventSlot<> onRewardBasedVideoRewarded;
  /// A rewarded advertisement has loaded.
  static inline EventSlot<> onRewardedAdReady;

  // Account values (from the SDK's settings, see above).
  std::string adUnitId;              ///< interstitial unit
  std::string adUnitIdReward = " ";  ///< rewarded unit; the default names no unit
  std::string bannerAdUnitId;        ///< banner unit

  bool isWatchReward = false;    ///< the current rewarded show has granted its reward
  bool isClickedReward = false;  ///< the current rewarded advertisement was clicked
  bool isClickedInter = false;   ///< the current interstitial was clicked
  bool isClickedBaner = false;   ///< the banner was clicked since the last banner report
  int retryAttempt = 0;          ///< consecutive load failures, interstitial and rewarded together
  std::string placement;         ///< placement text of the current rewarded show
  bool isStartWatchAds = false;  ///< a rewarded show was asked for and has not yet displayed or ended

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnDestroy() override;

  /// Reports availability and shows the interstitial if one is ready, else asks for one.
  void ShowInterstitial();
  /// Reports availability and shows a rewarded advertisement if one is ready. Does nothing more while
  /// a rewarded show is already under way.
  void ShowReward(const std::string& placementText);
  /// Whether a rewarded advertisement is ready for adUnitIdReward.
  bool Stat_RewardIsLoaded() const;
  void InitializeInterstitialAds();
  void InitializeBannerAds();
  void InitializeRewardedAds();
  /// Banner on screen in "Level1", hidden in any other scene.
  void OnSceneLoaded(const std::string& sceneName);

  static void Describe(TypeBuilder<AdsManager>&) {}

 private:
  void LoadInterstitial();
  void LoadRewardedAd();
  /// Waits 2^min(6, retryAttempt) seconds, then calls `load` [s].
  void ScheduleRetry(void (AdsManager::*load)());

  void OnSdkInitializedEvent();
  void OnInterstitialLoadedEvent(const std::string& unitId);
  void OnInterstitialFailedEvent(const std::string& unitId, int errorCode);
  void InterstitialFailedToDisplayEvent(const std::string& unitId, int errorCode);
  void OnInterstitialDismissedEvent(const std::string& unitId);
  void OnInterstitialClickedEvent(const std::string& unitId);
  void OnRewardedAdLoadedEvent(const std::string& unitId);
  void OnRewardedAdFailedEvent(const std::string& unitId, int errorCode);
  void OnRewardedAdFailedToDisplayEvent(const std::string& unitId, int errorCode);
  void OnRewardedAdDisplayedEvent(const std::string& unitId);
  void OnRewardedAdClickedEvent(const std::string& unitId);
  void OnRewardedAdDismissedEvent(const std::string& unitId);
  void OnRewardedAdReceivedRewardEvent(const std::string& unitId, const std::string& label, int amount);
  void OnBannerWatch(const std::string& unitId);
  void OnBannerAdClickedEvent(const std::string& unitId);

  /// The "video_ads_watch" report with the level fields of one kind of advertisement.
  void SendWatch(const char* adType, const std::string& placementText, const char* result, int levelNumber,
                 int levelCount);
  /// Build index and level start counter of the running level (0 and 0, with a warning, without one).
  void CurrentLevel(int& indexBuild, int& levelCount);
  static std::string Connection();
  void RemoveHandlers();

  AdMediation* sdk = nullptr;
  std::string sdkKey;
  bool warnedNoLevel = false;
};
