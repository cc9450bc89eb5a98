/*
 * Runs the advertisements through SDK callbacks. Awake takes the SDK and its account values, Start
 * starts it, and the initialized event then adds the interstitial and banner handlers.
 * Interstitial and rewarded ads each go round a loop: a failed load schedules another one, while a
 * closed ad or a failed display loads the next at once. Click and reward handlers only leave flags
 * or a report behind, and the closing handlers read those flags to choose what analytics is told.
 * A null sdk switches the SDK calls off.
 */
#include "game/services/AdsManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/match/LevelController.h"
#include "game/persistence/Data_LoaderController.h"
#include "game/services/AnalyticsManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/sdk/AdMediation.h"
#include "platform/sdk/NetworkReachability.h"

namespace {
const char* kArenaScene = "Level1";

/// a + 1 without overflow.
int PlusOne(int a) {
  // Signed overflow is undefined in C++, so the largest int stays as it is.
  return a == std::numeric_limits<int>::max() ? a : a + 1;
}

AnalyticsManager* Analytics() {
  // Looked up for each report instead of being stored, and null while no manager is live, so
  // callers test the result.
  return AnalyticsManager::Instance.Get();
}
}  // namespace

void AdsManager::Awake() {
  // A copy returns before it takes the SDK. Its sdk stays null, which makes its Start and
  // RemoveHandlers do nothing.
  if (Instance && Instance.Get() != this) {
    GetEngine().DestroyImmediate(gameObject);
    return;
  }
  // Set before the SDK lookup, so the manager is live and its show requests still report
  // availability when there is no SDK.
  Instance = Ref<AdsManager>(this);
  gameObject->persistent = true;
  sdk = GetEngine().GetSystem<AdMediation>();
  if (!sdk) {
    Log::Warning("AdsManager: the engine has no ad SDK; advertisements are off");
    return;
  }
  const AdAccount& account = sdk->Account();
  sdkKey = account.sdkKey;
  adUnitId = account.adUnitId;
  adUnitIdReward = account.adUnitIdReward;
  bannerAdUnitId = account.bannerAdUnitId;
}

void AdsManager::OnEnable() {
  // The scene handler follows enable and disable, while the SDK handlers stay until OnDestroy. A
  // disabled manager therefore keeps its SDK handlers.
  GetEngine().sceneLoaded.Add(this, &AdsManager::OnSceneLoaded);
}

void AdsManager::OnDisable() {
  GetEngine().sceneLoaded.Remove(this, &AdsManager::OnSceneLoaded);
}

void AdsManager::Start() {
  if (!sdk) return;
  sdk->SetSdkKey(sdkKey);
  sdk->InitializeSdk();
  sdk->onSdkInitialized.Add(this, &AdsManager::OnSdkInitializedEvent);
  Log::Debug("!!!!InitializeSdk");
}

void AdsManager::OnDestroy() {
  RemoveHandlers();
}

void AdsManager::OnSdkInitializedEvent() {
  InitializeInterstitialAds();
  InitializeBannerAds();
  Log::Debug("InitializeSdk");
}

// --- set-up of each kind ---------------------------------------------------------------------------

namespace {
/// Adds the handler unless it is already there, so a second set-up does not report twice.
template <class... Args>
void Listen(EventSlot<Args...>& slot, AdsManager* owner, void (AdsManager::*method)(Args...)) {
  if (!slot.Contains(owner, method)) slot.Add(owner, method);
}
}  // namespace

void AdsManager::InitializeInterstitialAds() {
  if (!sdk) return;
  // The handlers go in before the load is requested, so its answer finds them in place.
  Listen(sdk->onInterstitialLoaded, this, &AdsManager::OnInterstitialLoadedEvent);
  Listen(sdk->onInterstitialLoadFailed, this, &AdsManager::OnInterstitialFailedEvent);
  Listen(sdk->onInterstitialDisplayFailed, this, &AdsManager::InterstitialFailedToDisplayEvent);
  Listen(sdk->onInterstitialHidden, this, &AdsManager::OnInterstitialDismissedEvent);
  Listen(sdk->onInterstitialClicked, this, &AdsManager::OnInterstitialClickedEvent);
  LoadInterstitial();
}

void AdsManager::InitializeRewardedAds() {
  if (!sdk) return;
  Listen(sdk->onRewardedAdLoaded, this, &AdsManager::OnRewardedAdLoadedEvent);
  Listen(sdk->onRewardedAdLoadFailed, this, &AdsManager::OnRewardedAdFailedEvent);
  Listen(sdk->onRewardedAdDisplayFailed, this, &AdsManager::OnRewardedAdFailedToDisplayEvent);
  Listen(sdk->onRewardedAdDisplayed, this, &AdsManager::OnRewardedAdDisplayedEvent);
  Listen(sdk->onRewardedAdClicked, this, &AdsManager::OnRewardedAdClickedEvent);
  Listen(sdk->onRewardedAdHidden, this, &AdsManager::OnRewardedAdDismissedEvent);
  Listen(sdk->onRewardedAdReceivedReward, this, &AdsManager::OnRewardedAdReceivedRewardEvent);
  LoadRewardedAd();
}

void AdsManager::InitializeBannerAds() {
  if (!sdk) return;
  // The banner is created before it is shown, since ShowBanner refers to it by the same unit id.
  sdk->CreateBanner(bannerAdUnitId, BannerPosition::BottomCenter);
  Listen(sdk->onBannerLoaded, this, &AdsManager::OnBannerWatch);
  Listen(sdk->onBannerClicked, this, &AdsManager::OnBannerAdClickedEvent);
  sdk->ShowBanner(bannerAdUnitId);
}

void AdsManager::OnSceneLoaded(const std::string& sceneName) {
  if (!sdk) return;
  if (sceneName == kArenaScene)
    sdk->ShowBanner(bannerAdUnitId);
  else
    sdk->HideBanner(bannerAdUnitId);
}

// --- interstitial ----------------------------------------------------------------------------------

void AdsManager::LoadInterstitial() {
  if (sdk) sdk->LoadInterstitial(adUnitId);
}

void AdsManager::ShowInterstitial() {
  // Cleared here so that a click on the previous interstitial is not reported for this one.
  isClickedInter = false;
  // Without an SDK this is false, which gives the "not_available" report.
  bool ready = sdk && sdk->IsInterstitialReady(adUnitId);
  // Read once, so the available and start reports of one request carry the same value.
  std::string connection = Connection();
  if (AnalyticsManager* a = Analytics())
    a->SendAdsAvailable("interstitial", "after_level", ready ? "success" : "not_available", connection);
  if (sdk && sdk->IsInterstitialReady(adUnitId)) {
    sdk->ShowInterstitial(adUnitId);
    if (AnalyticsManager* a = Analytics())
      a->SendAdsStart("interstitial", "after_level", "start", connection);
  } else {
    // This request shows nothing; the load serves a later one.
    LoadInterstitial();
  }
}

void AdsManager::OnInterstitialLoadedEvent(const std::string& /*unitId*/) {
  // The count is shared, so a load of either kind brings the next wait back to 2 s.
  retryAttempt = 0;
}

void AdsManager::OnInterstitialFailedEvent(const std::string& /*unitId*/, int /*errorCode*/) {
  ScheduleRetry(&AdsManager::LoadInterstitial);
}

void AdsManager::InterstitialFailedToDisplayEvent(const std::string& /*unitId*/, int /*errorCode*/) {
  // Loads at once, without the growing delay, and leaves retryAttempt alone: that counts failed
  // loads, not failed displays.
  LoadInterstitial();
}

void AdsManager::OnInterstitialDismissedEvent(const std::string& /*unitId*/) {
  int indexBuild = 0;
  int levelCount = 0;
  CurrentLevel(indexBuild, levelCount);
  // This report sends the build index plus one (index 3 goes out as level 4), while the rewarded
  // and banner reports send the index unchanged.
  SendWatch("interstitial", "after_level", isClickedInter ? "clicked" : "watched", PlusOne(indexBuild),
            levelCount);
  LoadInterstitial();
}

void AdsManager::OnInterstitialClickedEvent(const std::string& /*unitId*/) {
  isClickedInter = true;
}

// --- rewarded --------------------------------------------------------------------------------------

void AdsManager::LoadRewardedAd() {
  if (sdk) sdk->LoadRewardedAd(adUnitIdReward);
}

bool AdsManager::Stat_RewardIsLoaded() const {
  return sdk && sdk->IsRewardedAdReady(adUnitIdReward);
}

void AdsManager::ShowReward(const std::string& placementText) {
  Log::Debug("ShowReward");
  // A second request before the ad has appeared or ended stops here, without even an availability
  // report.
  if (isStartWatchAds) return;
  Log::Debug("isStartWatchAdsShowReward");
  isClickedReward = false;
  const char* result = Stat_RewardIsLoaded() ? "success" : "not_available";
  std::string connection = Connection();
  if (AnalyticsManager* a = Analytics()) a->SendAdsAvailable("rewarded", placementText, result, connection);
  // Past this line an ad is ready, which implies a non-null sdk, so the show call below needs no
  // test of its own.
  if (!Stat_RewardIsLoaded()) return;
  // Kept because the reward and close callbacks receive no placement, yet their reports need it.
  placement = placementText;
  isWatchReward = false;
  // Set before the show call, so that a callback raised during that call can clear it without
  // being overwritten afterwards.
  isStartWatchAds = true;
  if (AnalyticsManager* a = Analytics()) a->SendAdsStart("rewarded", placementText, result, connection);
  sdk->ShowRewardedAd(adUnitIdReward);
}

void AdsManager::OnRewardedAdLoadedEvent(const std::string& /*unitId*/) {
  onRewardedAdReady.Raise();
  retryAttempt = 0;
}

void AdsManager::OnRewardedAdFailedEvent(const std::string& /*unitId*/, int /*errorCode*/) {
  ScheduleRetry(&AdsManager::LoadRewardedAd);
}

void AdsManager::OnRewardedAdFailedToDisplayEvent(const std::string& /*unitId*/, int /*errorCode*/) {
  // Listeners hear of a close here too, so code waiting for the end of a show is released even
  // though nothing was displayed.
  onRewardBasedVideoClosed.Raise();
  isStartWatchAds = false;
  LoadRewardedAd();
}

void AdsManager::OnRewardedAdDisplayedEvent(const std::string& /*unitId*/) {
  // The guard in ShowReward covers only the time from the request until the ad appears, so it ends
  // here.
  isStartWatchAds = false;
}

void AdsManager::OnRewardedAdClickedEvent(const std::string& /*unitId*/) {
  isClickedReward = true;
  isStartWatchAds = false;
}

void AdsManager::OnRewardedAdReceivedRewardEvent(const std::string& /*unitId*/, const std::string& /*label*/,
                                                 int /*amount*/) {
  isStartWatchAds = false;
  // Tells OnRewardedAdDismissedEvent that this show is already reported, so the close that follows
  // does not add a "canceled" report.
  isWatchReward = true;
  onRewardBasedVideoRewarded.Raise();
  int indexBuild = 0;
  int levelCount = 0;
  CurrentLevel(indexBuild, levelCount);
  SendWatch("rewarded", placement, isClickedReward ? "clicked" : "watched", indexBuild, levelCount);
}

void AdsManager::OnRewardedAdDismissedEvent(const std::string& /*unitId*/) {
  LoadRewardedAd();
  onRewardBasedVideoClosed.Raise();
  isStartWatchAds = false;
  // Reached with the flag unset when the ad closed without a reward. That show is reported as
  // "canceled", even if it was clicked.
  if (isWatchReward) return;
  int indexBuild = 0;
  int levelCount = 0;
  CurrentLevel(indexBuild, levelCount);
  SendWatch("rewarded", placement, "canceled", indexBuild, levelCount);
}

// --- banner ----------------------------------------------------------------------------------------

void AdsManager::OnBannerAdClickedEvent(const std::string& /*unitId*/) {
  isClickedBaner = true;
}

void AdsManager::OnBannerWatch(const std::string& /*unitId*/) {
  // Runs at each banner load, so the result describes the time since the previous load: a click
  // between the first and second load makes the second report "clicked" and the third "watched"
  // again.
  int indexBuild = 0;
  int levelCount = 0;
  CurrentLevel(indexBuild, levelCount);
  // The banner report counts levels by the build index.
  SendWatch("banner", "start_scene", isClickedBaner ? "clicked" : "watched", indexBuild, indexBuild);
  isClickedBaner = false;
}

// --- helpers ---------------------------------------------------------------------------------------

void AdsManager::ScheduleRetry(void (AdsManager::*load)()) {
  // Counted up before the delay is computed, so the first failure waits 2 s and not 1 s. The test
  // keeps the count from overflowing.
  if (retryAttempt < std::numeric_limits<int>::max()) ++retryAttempt;
  float delay = std::ldexp(1.0f, std::min(6, retryAttempt));  // 2, 4, 8, 16, 32, 64, 64, ... [s]
  // Both load methods test sdk when they run, not when they are scheduled, so a null sdk at that
  // time makes the retry do nothing.
  Invoke([this, load] { (this->*load)(); }, delay);
}

void AdsManager::SendWatch(const char* adType, const std::string& placementText, const char* result,
                           int levelNumber, int levelCount) {
  AnalyticsManager* a = Analytics();
  if (!a) return;
  int indexBuild = 0;
  int unused = 0;
  // Read again because levelNumber may already be the index plus one, and the saved key needs the
  // plain build index. For index 3 the key is "levelWin3", and its presence alone, whatever its
  // value, makes this a "replay_game".
  CurrentLevel(indexBuild, unused);
  const char* startType =
      Data_LoaderController::HasKey("levelWin" + std::to_string(indexBuild)) ? "replay_game" : "new_game";
  a->SendAdsWatch(adType, placementText, result, Connection(), levelNumber, GetEngine().ActiveSceneName(),
                  levelCount, "easy", 1, false, "normal", startType);
}

void AdsManager::CurrentLevel(int& indexBuild, int& levelCount) {
  if (LevelController* level = LevelController::Instance.Get()) {
    indexBuild = level->indexBuild;
    levelCount = level->levelCount;
    return;
  }
  // Warned once per manager; later reports without a level carry the zeros silently.
  if (!warnedNoLevel) Log::Warning("AdsManager: no level is running; advertisement reports carry level 0");
  warnedNoLevel = true;
  indexBuild = 0;
  levelCount = 0;
}

std::string AdsManager::Connection() {
  // Text and not a number, because the analytics methods take the connection as a string.
  return NetworkReachability::IsReachable() ? "1" : "0";
}

void AdsManager::RemoveHandlers() {
  // Makes a second call harmless, since the first one ends by clearing sdk.
  if (!sdk) return;
  // Mirrors the additions in Start and the three set-up methods. A handler added there needs its
  // removal here, or the SDK's slot would keep a callback to a destroyed manager.
  sdk->onSdkInitialized.Remove(this, &AdsManager::OnSdkInitializedEvent);
  sdk->onInterstitialLoaded.Remove(this, &AdsManager::OnInterstitialLoadedEvent);
  sdk->onInterstitialLoadFailed.Remove(this, &AdsManager::OnInterstitialFailedEvent);
  sdk->onInterstitialDisplayFailed.Remove(this, &AdsManager::InterstitialFailedToDisplayEvent);
  sdk->onInterstitialHidden.Remove(this, &AdsManager::OnInterstitialDismissedEvent);
  sdk->onInterstitialClicked.Remove(this, &AdsManager::OnInterstitialClickedEvent);
  sdk->onRewardedAdLoaded.Remove(this, &AdsManager::OnRewardedAdLoadedEvent);
  sdk->onRewardedAdLoadFailed.Remove(this, &AdsManager::OnRewardedAdFailedEvent);
  sdk->onRewardedAdDisplayFailed.Remove(this, &AdsManager::OnRewardedAdFailedToDisplayEvent);
  sdk->onRewardedAdDisplayed.Remove(this, &AdsManager::OnRewardedAdDisplayedEvent);
  sdk->onRewardedAdClicked.Remove(this, &AdsManager::OnRewardedAdClickedEvent);
  sdk->onRewardedAdHidden.Remove(this, &AdsManager::OnRewardedAdDismissedEvent);
  sdk->onRewardedAdReceivedReward.Remove(this, &AdsManager::OnRewardedAdReceivedRewardEvent);
  sdk->onBannerLoaded.Remove(this, &AdsManager::OnBannerWatch);
  sdk->onBannerClicked.Remove(this, &AdsManager::OnBannerAdClickedEvent);
  sdk = nullptr;
}
