/*
 * Acts as an ad SDK whose requests change the unit, overlay or banner state at once and queue
 * their outcome through Post. Update moves the clock, fires what has come due, then ages the
 * overlay and the banner, so listeners run only inside Update. Loads, shows and banner fills draw
 * from one generator, so for a given seed the order of requests decides which outcome each one
 * gets.
 */
#include "platform/sdk/HouseAdNetwork.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/sdk/NetworkReachability.h"

namespace {
// Zero asks for a fresh seed from the system, so a repeatable run needs a non-zero one.
uint32_t SeedOf(uint32_t configured) {
  if (configured != 0) return configured;
  std::random_device device;
  return device();
}
}  // namespace

HouseAdNetwork::HouseAdNetwork(AdSettings adSettings)
    : settings(std::move(adSettings)), rng(SeedOf(settings.seed)) {
  if (settings.reachability != "auto") {
    NetworkReachability::Force(settings.reachability == "online");
    forcedReachability = true;
  }
}

HouseAdNetwork::~HouseAdNetwork() {
  if (forcedReachability) NetworkReachability::Force(std::nullopt);
}

void HouseAdNetwork::SetSdkKey(const std::string& key) {
  Record("SetSdkKey");
  sdkKey = key;
  // A malformed key is still kept, and initialisation goes ahead regardless.
  if (!AdAccount::IsSdkKeyForm(key))
    Log::Warning("ad SDK: the SDK key is not 86 letters, digits, '-' or '_'");
}

void HouseAdNetwork::InitializeSdk() {
  Record("InitializeSdk");
  if (initializing || initialized) return;
  initializing = true;
  Post(settings.initializeDelay, [this] {
    initializing = false;
    // Set before the event is raised, so a listener can load at once without getting
    // kNotInitialized.
    initialized = true;
    onSdkInitialized.Raise();
  });
}

// --- full-screen advertisements -------------------------------------------------------------------

void HouseAdNetwork::Load(AdFormat format, const std::string& adUnitId) {
  Record(format == AdFormat::Rewarded ? "LoadRewardedAd" : "LoadInterstitial", adUnitId);
  Unit& unit = units[{format, adUnitId}];
  if (unit.loading) return;  // the request in flight answers this one too
  if (unit.ready) {
    Post(0, [this, format, adUnitId] { RaiseLoaded(format, adUnitId); });
    return;
  }
  // This failure neither marks the unit as loading nor counts as sent, so each early call gets its
  // own notification.
  if (!initialized) {
    Post(0, [this, format, adUnitId] { RaiseLoadFailed(format, adUnitId, AdErrorCode::kNotInitialized); });
    return;
  }
  unit.loading = true;
  ++unit.loadsSent;
  Post(FormatSettings(format).loadDelay, [this, format, adUnitId] { FinishLoad(format, adUnitId); });
}

void HouseAdNetwork::FinishLoad(AdFormat format, const std::string& adUnitId) {
  Unit& unit = units[{format, adUnitId}];
  // Cleared before anything is raised, so a listener may ask for the next load from its handler.
  unit.loading = false;
  if (!IsKnownUnit(format, adUnitId)) {
    RaiseLoadFailed(format, adUnitId, AdErrorCode::kInvalidAdUnit);
    return;
  }
  const AdFormatSettings& fs = FormatSettings(format);
  // Draw stays below 1, so a fill rate of 1 always fills and 0 never does.
  if (Draw() < fs.fillRate) {
    unit.ready = true;
    RaiseLoaded(format, adUnitId);
  } else {
    RaiseLoadFailed(format, adUnitId, fs.loadFailCode);
  }
}

bool HouseAdNetwork::IsReady(AdFormat format, const std::string& adUnitId) const {
  auto it = units.find({format, adUnitId});
  return it != units.end() && it->second.ready;
}

void HouseAdNetwork::Show(AdFormat format, const std::string& adUnitId) {
  Record(format == AdFormat::Rewarded ? "ShowRewardedAd" : "ShowInterstitial", adUnitId);
  // Checked before the unit is touched: an advertisement refused here stays ready for a later
  // show.
  if (overlay.showing) {
    Post(0, [this, format, adUnitId] { RaiseDisplayFailed(format, adUnitId, AdErrorCode::kAlreadyShowing); });
    return;
  }
  auto it = units.find({format, adUnitId});
  if (it == units.end() || !it->second.ready) {
    Post(0, [this, format, adUnitId] { RaiseDisplayFailed(format, adUnitId, AdErrorCode::kNotReady); });
    return;
  }
  // Used up before the draw, so a display failure costs the advertisement too and a new load is
  // needed.
  it->second.ready = false;
  const AdFormatSettings& fs = FormatSettings(format);
  if (Draw() < fs.displayFailRate) {
    int code = fs.displayFailCode;
    Post(0, [this, format, adUnitId, code] { RaiseDisplayFailed(format, adUnitId, code); });
    return;
  }
  overlay = AdOverlay{};
  overlay.showing = true;
  overlay.format = format;
  overlay.adUnitId = adUnitId;
  overlay.closeAfter = fs.closeAfter;
  overlay.duration = fs.duration;
  Post(0, [this, format, adUnitId] {
    if (format == AdFormat::Rewarded)
      onRewardedAdDisplayed.Raise(adUnitId);
    else
      onInterstitialDisplayed.Raise(adUnitId);
  });
}

bool HouseAdNetwork::PressClose() {
  if (!overlay.CanClose()) return false;
  Record("PressClose", overlay.adUnitId);
  AdFormat format = overlay.format;
  std::string adUnitId = overlay.adUnitId;
  // The overlay is free at once, ahead of the hidden notification, which is why format and id were
  // copied first. Closing before the reward is granted forfeits it, as AdvanceOverlay skips an
  // overlay that is not showing.
  overlay = AdOverlay{};
  Post(0, [this, format, adUnitId] {
    if (format == AdFormat::Rewarded)
      onRewardedAdHidden.Raise(adUnitId);
    else
      onInterstitialHidden.Raise(adUnitId);
  });
  return true;
}

bool HouseAdNetwork::Click() {
  if (!overlay.showing) return false;
  Record("Click", overlay.adUnitId);
  overlay.clicked = true;
  AdFormat format = overlay.format;
  std::string adUnitId = overlay.adUnitId;
  Post(0, [this, format, adUnitId] {
    if (format == AdFormat::Rewarded)
      onRewardedAdClicked.Raise(adUnitId);
    else
      onInterstitialClicked.Raise(adUnitId);
  });
  return true;
}

void HouseAdNetwork::AdvanceOverlay(float dt) {
  if (!overlay.showing) return;
  overlay.elapsed += dt;
  if (overlay.format == AdFormat::Rewarded && !overlay.rewardGranted && overlay.elapsed >= overlay.duration) {
    // Set first so that the reward is raised once. With a duration of 5 and 4.9 s elapsed, a dt of
    // 0.2 gives 5.1 and grants it in this Update.
    overlay.rewardGranted = true;
    // A copy, since a listener may close the advertisement and so reset the overlay.
    std::string adUnitId = overlay.adUnitId;
    onRewardedAdReceivedReward.Raise(adUnitId, settings.rewardLabel, settings.rewardAmount);
  }
}

// --- banner ---------------------------------------------------------------------------------------

void HouseAdNetwork::CreateBanner(const std::string& adUnitId, BannerPosition position) {
  Record("CreateBanner", adUnitId);
  banner = AdBanner{};
  banner.adUnitId = adUnitId;
  banner.created = true;
  banner.position = position;
  ++bannerGeneration;  // a load of an earlier banner reports nothing
  // Otherwise a queued load of the earlier banner would make StartBannerLoad return without
  // starting one.
  bannerLoading = false;
  StartBannerLoad();
}

void HouseAdNetwork::ShowBanner(const std::string& adUnitId) {
  Record("ShowBanner", adUnitId);
  if (banner.created && banner.adUnitId == adUnitId) banner.visible = true;
}

void HouseAdNetwork::HideBanner(const std::string& adUnitId) {
  Record("HideBanner", adUnitId);
  if (banner.created && banner.adUnitId == adUnitId) banner.visible = false;
}

bool HouseAdNetwork::ClickBanner() {
  if (!banner.created || !banner.visible || !banner.loaded) return false;
  Record("ClickBanner", banner.adUnitId);
  std::string adUnitId = banner.adUnitId;
  Post(0, [this, adUnitId] { onBannerClicked.Raise(adUnitId); });
  return true;
}

void HouseAdNetwork::StartBannerLoad() {
  if (bannerLoading) return;
  bannerLoading = true;
  bannerOnScreen = 0;
  uint64_t generation = bannerGeneration;
  Post(settings.banner.loadDelay, [this, generation] { FinishBannerLoad(generation); });
}

void HouseAdNetwork::FinishBannerLoad(uint64_t generation) {
  if (generation != bannerGeneration) return;
  bannerLoading = false;
  bannerOnScreen = 0;
  // A copy, as listeners may change the banner; kept for its room (a load is never nested).
  loadedUnitId = banner.adUnitId;
  const std::string& adUnitId = loadedUnitId;
  // Initialisation is tested when the load ends, not when it is asked for, so a banner created
  // early can still fill. Only a known unit takes a draw.
  int code = 0;
  if (!initialized)
    code = AdErrorCode::kNotInitialized;
  else if (!IsKnownUnit(AdFormat::Banner, adUnitId))
    code = AdErrorCode::kInvalidAdUnit;
  else if (!(Draw() < settings.banner.fillRate))
    code = settings.banner.loadFailCode;
  // banner.loaded is left alone, so after a failed refresh the earlier advertisement stays
  // clickable; AdvanceBanner tries again after another interval on screen.
  if (code != 0) {
    onBannerLoadFailed.Raise(adUnitId, code);
    return;
  }
  banner.loaded = true;
  onBannerLoaded.Raise(adUnitId);
}

void HouseAdNetwork::AdvanceBanner(float dt) {
  float interval = settings.banner.refreshInterval;
  // The negated test also turns refreshing off for NaN. Hiding pauses the count without resetting
  // it: with an interval of 30, 20 s shown, a hidden spell and 10 s more start a load.
  if (!banner.created || !banner.visible || bannerLoading || !(interval > 0)) return;
  bannerOnScreen += dt;
  if (bannerOnScreen >= interval) StartBannerLoad();
}

// --- frame ------------------------------------------------------------------------------------------

void HouseAdNetwork::Update(float unscaledDt) {
  float dt = std::isfinite(unscaledDt) && unscaledDt > 0 ? unscaledDt : 0.0f;
  clock += dt;
  // Notifications queued by the callbacks below get this order or a higher one and wait for a
  // later Update, so a listener that reloads on each failure cannot keep the loop running forever.
  uint64_t limit = nextOrder;
  for (;;) {
    auto next = pending.end();
    for (auto it = pending.begin(); it != pending.end(); ++it) {
      if (it->order >= limit || it->due > clock) continue;
      // Earliest due first, then first queued. At clock 1.2, an entry due at 0.5 with order 6
      // fires before one due at 1.0 with order 4.
      if (next == pending.end() || it->due < next->due || (it->due == next->due && it->order < next->order))
        next = it;
    }
    if (next == pending.end()) break;
    // Moved out and erased before the call, since the callback may Post and reallocate the vector;
    // the scan starts over for the same reason.
    std::function<void()> fire = std::move(next->fire);
    pending.erase(next);
    fire();
  }
  AdvanceOverlay(dt);
  AdvanceBanner(dt);
}

void HouseAdNetwork::Post(float delay, std::function<void()> fire) {
  // A negative, infinite or NaN delay counts as none, and such an entry can fire even in an Update
  // with a dt of 0.
  double wait = std::isfinite(delay) && delay > 0 ? delay : 0.0;
  pending.push_back({clock + wait, nextOrder++, std::move(fire)});
}

// --- helpers ----------------------------------------------------------------------------------------

bool HouseAdNetwork::IsKnownUnit(AdFormat format, const std::string& adUnitId) const {
  const AdAccount& a = settings.account;
  switch (format) {
    case AdFormat::Interstitial:
      return AdAccount::IsAdUnitIdForm(adUnitId) && adUnitId == a.adUnitId;
    case AdFormat::Rewarded:
      return AdAccount::IsAdUnitIdForm(adUnitId) && adUnitId == a.adUnitIdReward;
    case AdFormat::Banner:
      return AdAccount::IsAdUnitIdForm(adUnitId) && adUnitId == a.bannerAdUnitId;
  }
  return false;
}

const AdFormatSettings& HouseAdNetwork::FormatSettings(AdFormat format) const {
  switch (format) {
    case AdFormat::Interstitial:
      return settings.interstitial;
    case AdFormat::Rewarded:
      return settings.rewarded;
    case AdFormat::Banner:
      return settings.banner;
  }
  return settings.interstitial;
}

void HouseAdNetwork::RaiseLoaded(AdFormat format, const std::string& adUnitId) {
  if (format == AdFormat::Rewarded)
    onRewardedAdLoaded.Raise(adUnitId);
  else
    onInterstitialLoaded.Raise(adUnitId);
}

void HouseAdNetwork::RaiseLoadFailed(AdFormat format, const std::string& adUnitId, int code) {
  if (format == AdFormat::Rewarded)
    onRewardedAdLoadFailed.Raise(adUnitId, code);
  else
    onInterstitialLoadFailed.Raise(adUnitId, code);
}

void HouseAdNetwork::RaiseDisplayFailed(AdFormat format, const std::string& adUnitId, int code) {
  if (format == AdFormat::Rewarded)
    onRewardedAdDisplayFailed.Raise(adUnitId, code);
  else
    onInterstitialDisplayFailed.Raise(adUnitId, code);
}

int HouseAdNetwork::LoadsSent(AdFormat format, const std::string& adUnitId) const {
  auto it = units.find({format, adUnitId});
  return it == units.end() ? 0 : it->second.loadsSent;
}

bool HouseAdNetwork::IsLoading(AdFormat format, const std::string& adUnitId) const {
  auto it = units.find({format, adUnitId});
  return it != units.end() && it->second.loading;
}

void HouseAdNetwork::Record(const char* operation, const std::string& adUnitId) {
  calls.push_back({clock, operation, adUnitId});
  if (calls.size() > kMaxCalls) calls.pop_front();
}

double HouseAdNetwork::Draw() {
  // The top 24 of 32 bits are scaled by 2^-24: 0x80000000 becomes 8388608 and gives 0.5, and the
  // largest result is 16777215/16777216, just below 1.
  return static_cast<double>(rng() >> 8) * (1.0 / 16777216.0);
}
