#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdk/AdMediation.h"
#include "platform/sdk/AdSettings.h"

/// The ad-mediation SDK with an embedded house-ad network: advertisements come from this machine, and
/// fill rate, failures and delays come from AdSettings, so that every branch of the game's ad code
/// can be driven on purpose. Defaults: every load fills 0.5 s after it is asked for.
///
/// Only the units named in the account (interstitial, rewarded, banner) exist; a load for any other
/// id, or for a unit of another kind, fails with kInvalidAdUnit. Loads asked before the initialised
/// notification fail with kNotInitialized. At most one load is in flight per unit: asking again while
/// one is pending sends nothing new, and asking while an advertisement is ready reports it loaded
/// again. A shown advertisement is used up.
///
/// Full-screen advertisements are overlays kept here (see AdOverlay): the close control appears after
/// `closeAfter`, a rewarded advertisement grants its reward once it has been on screen for `duration`,
/// and both can be clicked. The banner, once loaded, loads a new advertisement every
/// `refreshInterval` it spends on screen.
class HouseAdNetwork : public AdMediation {
 public:
  /// One call the game made, for tests and debugging. The SDK key is never recorded.
  struct Call {
    double time;            ///< SDK clock [s]
    std::string operation;  ///< "SetSdkKey", "InitializeSdk", "LoadInterstitial", "ShowBanner", ...
    std::string adUnitId;   ///< empty for calls without a unit
  };
  static constexpr size_t kMaxCalls = 512;

  /// Applies `settings.reachability` to NetworkReachability while this network lives.
  explicit HouseAdNetwork(AdSettings settings);
  ~HouseAdNetwork() override;

  void SetSdkKey(const std::string& sdkKey) override;
  void InitializeSdk() override;
  bool IsInitialized() const override { return initialized; }
  const AdAccount& Account() const override { return settings.account; }

  void LoadInterstitial(const std::string& adUnitId) override { Load(AdFormat::Interstitial, adUnitId); }
  bool IsInterstitialReady(const std::string& adUnitId) const override {
    return IsReady(AdFormat::Interstitial, adUnitId);
  }
  void ShowInterstitial(const std::string& adUnitId) override { Show(AdFormat::Interstitial, adUnitId); }

  void LoadRewardedAd(const std::string& adUnitId) override { Load(AdFormat::Rewarded, adUnitId); }
  bool IsRewardedAdReady(const std::string& adUnitId) const override {
    return IsReady(AdFormat::Rewarded, adUnitId);
  }
  void ShowRewardedAd(const std::string& adUnitId) override { Show(AdFormat::Rewarded, adUnitId); }

  void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
  void ShowBanner(const std::string& adUnitId) override;
  void HideBanner(const std::string& adUnitId) override;

  AdOverlay Overlay() const override { return overlay; }
  AdBanner Banner() const override { return banner; }
  bool PressClose() override;
  bool Click() override;
  bool ClickBanner() override;

  void Update(float unscaledDt) override;

  /// The settings in use; changes apply to loads and shows asked for from then on.
  AdSettings& Settings() { return settings; }
  /// The last kMaxCalls calls, oldest first.
  const std::deque<Call>& Calls() const { return calls; }
  /// Load requests of a unit that went out to the network (merged requests are not counted).
  int LoadsSent(AdFormat format, const std::string& adUnitId) const;
  /// Whether a load of the unit is in flight.
  bool IsLoading(AdFormat format, const std::string& adUnitId) const;
  /// Time the SDK has run, summed from Update [s].
  double Clock() const { return clock; }

 private:
  struct Unit {
    bool loading = false;
    bool ready = false;
    int loadsSent = 0;
  };
  struct Pending {
    double due;
    uint64_t order;
    std::function<void()> fire;
  };
  using UnitKey = std::pair<AdFormat, std::string>;

  void Load(AdFormat format, const std::string& adUnitId);
  void FinishLoad(AdFormat format, const std::string& adUnitId);
  bool IsReady(AdFormat format, const std::string& adUnitId) const;
  void Show(AdFormat format, const std::string& adUnitId);
  bool IsKnownUnit(AdFormat format, const std::string& adUnitId) const;
  const AdFormatSettings& FormatSettings(AdFormat format) const;
  void StartBannerLoad();
  void FinishBannerLoad(uint64_t generation);
  void AdvanceOverlay(float dt);
  void AdvanceBanner(float dt);

  void RaiseLoaded(AdFormat format, const std::string& adUnitId);
  void RaiseLoadFailed(AdFormat format, const std::string& adUnitId, int code);
  void RaiseDisplayFailed(AdFormat format, const std::string& adUnitId, int code);

  /// Queues a notification (or the end of a load) `delay` seconds from now. Whatever is queued while
  /// Update runs fires in a later Update at the earliest.
  void Post(float delay, std::function<void()> fire);
  void Record(const char* operation, const std::string& adUnitId = {});
  /// Uniform in [0, 1), the same on every platform for a seed.
  double Draw();

  AdSettings settings;
  std::mt19937 rng;
  bool forcedReachability = false;
  std::string sdkKey;
  bool initializing = false;
  bool initialized = false;
  double clock = 0;
  std::map<UnitKey, Unit> units;
  std::vector<Pending> pending;
  uint64_t nextOrder = 0;
  AdOverlay overlay;
  AdBanner banner;
  bool bannerLoading = false;
  uint64_t bannerGeneration = 0;
  std::string loadedUnitId;  ///< the unit a finished load reports, kept for its room
  float bannerOnScreen = 0;  ///< time on screen since the banner's last load [s]
  std::deque<Call> calls;
};
