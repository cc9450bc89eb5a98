#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/InstanceSlot.h"
#include "platform/core/Reflection.h"
#include "platform/sdk/AnalyticsParams.h"
#include "platform/sdk/ProgressionAnalytics.h"

/// Turns level and advertisement happenings into analytics events. One live instance, created with
/// the first scene that holds it and kept across scene loads; a copy in a later scene destroys its
/// own object at once. Every report builds a fresh parameter map in the event's fixed order, hands it
/// to the event-analytics SDK and asks the SDK to send at once; the level reports also send a
/// progression event. The manager keeps no state of its own.
///
/// Without an installed SDK instance (EventAnalytics::Instance / ProgressionAnalytics::Instance) the
/// reports go nowhere.
class AnalyticsManager : public Component {
  BY_COMPONENT("AnalyticsManager")

 public:
  /// The live manager.
  static inline InstanceSlot<AnalyticsManager> Instance;

  void Awake() override;

  /// "level_start" (8 entries) and progression start. `startType` is not reported.
  void SendLevelStart(int level_number, const std::string& level_name, int level_count,
                      const std::string& level_diff, int level_loop, bool level_random,
                      const std::string& level_type, const std::string& game_mode,
                      const std::string& startType);
  /// "level_finish" (12 entries; `conti` under "continue") and progression complete when `result` is
  /// exactly "win", fail otherwise. `startType` is not reported.
  void SendLevelFinish(int level_number, const std::string& level_name, int level_count,
                       const std::string& level_diff, int level_loop, bool level_random,
                       const std::string& level_type, const std::string& game_mode, const std::string& result,
                       int time, int progress, int conti, const std::string& startType);
  void SendAdsAvailable(const std::string& ad_type, const std::string& placement, const std::string& result,
                        const std::string& connection);
  void SendAdsStart(const std::string& ad_type, const std::string& placement, const std::string& result,
                    const std::string& connection);
  /// "video_ads_watch" (12 entries, the last "start_type").
  void SendAdsWatch(const std::string& ad_type, const std::string& placement, const std::string& result,
                    const std::string& connection, int level_number, const std::string& level_name,
                    int level_count, const std::string& level_diff, int level_loop, bool level_random,
                    const std::string& level_type, const std::string& start_type);
  void SendSkinUnlock(const std::string& skin_type, const std::string& skin_name,
                      const std::string& skin_rarity, const std::string& unlock_type);

  static void Describe(TypeBuilder<AnalyticsManager>&) {}

 private:
  /// The parameters of the event being built, emptied: events in play reuse their room.
  AnalyticsParams& FreshParams() {
    eventParams.Clear();
    return eventParams;
  }
  AnalyticsParams eventParams;
  /// Reports the event, then asks for the buffered events to be sent.
  static void Report(const char* eventName, const AnalyticsParams& params);
  static void ReportProgression(ProgressionStatus status, const std::string& name);
};
