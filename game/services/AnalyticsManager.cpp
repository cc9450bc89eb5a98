/*
 * Turns each Send call into a named event: FreshParams empties the shared parameter object, the
 * method fills it, and Report hands it over and asks for sending. The level methods then also
 * report to the progression SDK. Because the Send methods share that one object, the reference
 * from FreshParams holds an event's data only until the next Send call, so each event must be
 * filled and reported before another begins.
 */
#include "game/services/AnalyticsManager.h"

#include "platform/core/Engine.h"
#include "platform/sdk/EventAnalytics.h"

void AnalyticsManager::Awake() {
  // The first manager to wake keeps the slot. After DestroyImmediate this copy may be gone, so the
  // rest of the method uses only a static lookup and no members.
  if (Instance && Instance.Get() != this) {
    GetEngine().DestroyImmediate(gameObject);
  } else {
    Instance = Ref<AnalyticsManager>(this);
    gameObject->persistent = true;
  }
  // Both the live manager and a copy that just destroyed itself start the progression SDK.
  if (ProgressionAnalytics* progression = ProgressionAnalytics::Instance()) progression->Initialize();
}

void AnalyticsManager::SendLevelStart(int level_number, const std::string& level_name, int level_count,
                                      const std::string& level_diff, int level_loop, bool level_random,
                                      const std::string& level_type, const std::string& game_mode,
                                      const std::string& /*startType*/) {
  // A reference to the member, not a copy, which lets the next event reuse its storage.
  AnalyticsParams& p = FreshParams();
  p.Add("level_number", level_number)
      .Add("level_name", level_name)
      .Add("level_count", level_count)
      .Add("level_diff", level_diff)
      .Add("level_loop", level_loop)
      .Add("level_random", level_random)
      .Add("level_type", level_type)
      .Add("game_mode", game_mode);
  Report("level_start", p);
  // Progression is keyed by the level's name; the number goes only into the event above.
  // SendLevelFinish must be given the same name for its result to match this start.
  ReportProgression(ProgressionStatus::Start, level_name);
}

void AnalyticsManager::SendLevelFinish(int level_number, const std::string& level_name, int level_count,
                                       const std::string& level_diff, int level_loop, bool level_random,
                                       const std::string& level_type, const std::string& game_mode,
                                       const std::string& result, int time, int progress, int conti,
                                       const std::string& /*startType*/) {
  AnalyticsParams& p = FreshParams();
  p.Add("level_number", level_number)
      .Add("level_name", level_name)
      .Add("level_count", level_count)
      .Add("level_diff", level_diff)
      .Add("level_loop", level_loop)
      .Add("level_random", level_random)
      .Add("level_type", level_type)
      .Add("game_mode", game_mode)
      .Add("result", result)
      .Add("time", time)
      .Add("progress", progress)
      .Add("continue", conti);
  Report("level_finish", p);
  // The comparison is exact and case-sensitive: "win" gives Complete, while "Win" or an empty
  // result gives Fail.
  ReportProgression(result == "win" ? ProgressionStatus::Complete : ProgressionStatus::Fail, level_name);
}

void AnalyticsManager::SendAdsAvailable(const std::string& ad_type, const std::string& placement,
                                        const std::string& result, const std::string& connection) {
  AnalyticsParams& p = FreshParams();
  // The same four fields as SendAdsStart, so the event name tells the two apart. AdsManager passes
  // "success" or "not_available" as the result here.
  p.Add("ad_type", ad_type).Add("placement", placement).Add("result", result).Add("connection", connection);
  Report("video_ads_available", p);
}

void AnalyticsManager::SendAdsStart(const std::string& ad_type, const std::string& placement,
                                    const std::string& result, const std::string& connection) {
  AnalyticsParams& p = FreshParams();
  // The result depends on the caller: AdsManager passes "start" for an interstitial and "success"
  // for a rewarded ad.
  p.Add("ad_type", ad_type).Add("placement", placement).Add("result", result).Add("connection", connection);
  Report("video_ads_started", p);
}

void AnalyticsManager::SendAdsWatch(const std::string& ad_type, const std::string& placement,
                                    const std::string& result, const std::string& connection,
                                    int level_number, const std::string& level_name, int level_count,
                                    const std::string& level_diff, int level_loop, bool level_random,
                                    const std::string& level_type, const std::string& start_type) {
  AnalyticsParams& p = FreshParams();
  // Unlike the level reports, this one does send the start type, which AdsManager derives from the
  // saved win of the level.
  p.Add("ad_type", ad_type)
      .Add("placement", placement)
      .Add("result", result)
      .Add("connection", connection)
      .Add("level_number", level_number)
      .Add("level_name", level_name)
      .Add("level_count", level_count)
      .Add("level_diff", level_diff)
      .Add("level_loop", level_loop)
      .Add("level_random", level_random)
      .Add("level_type", level_type)
      .Add("start_type", start_type);
  Report("video_ads_watch", p);
}

void AnalyticsManager::SendSkinUnlock(const std::string& skin_type, const std::string& skin_name,
                                      const std::string& skin_rarity, const std::string& unlock_type) {
  AnalyticsParams& p = FreshParams();
  p.Add("skin_type", skin_type)
      .Add("skin_name", skin_name)
      .Add("skin_rarity", skin_rarity)
      .Add("unlock_type", unlock_type);
  // Goes to event analytics only; a skin unlock has no progression step.
  Report("skin_unlock", p);
}

void AnalyticsManager::Report(const char* eventName, const AnalyticsParams& params) {
  EventAnalytics* sdk = EventAnalytics::Instance();
  // Without an SDK the event is dropped, not kept for later.
  if (!sdk) return;
  sdk->ReportEvent(eventName, params);
  // Requested after each event, so a report does not wait in the buffer for others to join it.
  sdk->SendBufferedEvents();
}

void AnalyticsManager::ReportProgression(ProgressionStatus status, const std::string& name) {
  // Tested separately from the event SDK, so either one can be absent without stopping the other's
  // reports.
  if (ProgressionAnalytics* progression = ProgressionAnalytics::Instance())
    progression->ReportProgression(status, name);
}
