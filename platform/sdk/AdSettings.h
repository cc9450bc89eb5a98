#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/storage/FileSystem.h"

/// Error codes the house-ad network reports with its failure notifications.
struct AdErrorCode {
  static constexpr int kNoFill = 204;            ///< the network had no advertisement to give
  static constexpr int kInvalidAdUnit = -5603;   ///< the ad unit id names no unit of this kind
  static constexpr int kNotInitialized = -5601;  ///< a load before the SDK reported initialised
  static constexpr int kNotReady = -24;          ///< show asked with no advertisement loaded
  static constexpr int kAlreadyShowing = -23;    ///< show asked while another full-screen ad shows
  static constexpr int kDisplayFailed = -5201;   ///< the advertisement could not be displayed
};

/// The publisher's account values: never written to a log, report or analytics event (the key).
struct AdAccount {
  std::string sdkKey;                ///< 86 letters, digits, '-' or '_'
  std::string adUnitId;              ///< interstitial unit, 16 hexadecimal digits
  std::string adUnitIdReward = " ";  ///< rewarded unit; a single space names no unit
  std::string bannerAdUnitId;        ///< banner unit, 16 hexadecimal digits

  static bool IsSdkKeyForm(const std::string& text);
  static bool IsAdUnitIdForm(const std::string& text);
};

/// How the house-ad network behaves for one kind of advertisement.
struct AdFormatSettings {
  float fillRate = 1.0f;   ///< chance that a load gets an advertisement [0, 1]
  float loadDelay = 0.5f;  ///< from a load request to its result [s]
  int loadFailCode = AdErrorCode::kNoFill;
  float displayFailRate = 0.0f;  ///< chance that a show fails to display [0, 1]
  int displayFailCode = AdErrorCode::kDisplayFailed;
  float closeAfter = 3.0f;  ///< full screen: the close control appears after this long [s]
  float duration = 5.0f;    ///< full screen: length of the advertisement; rewarded grants at its end [s]
  float refreshInterval = 30.0f;  ///< banner: a new banner loads after this long on screen (0: never) [s]
};

/// Settings of the ad SDK: assets/config/ads.json, with ads.json of the data directory laid over it
/// (a JSON merge patch: its members replace the asset file's, nested objects member by member).
///
///   {"sdkKey": "...", "adUnitId": "0123456789abcdef", "adUnitIdReward": " ", "bannerAdUnitId": "...",
///    "initializeDelay": 0.25, "seed": 0, "reachability": "auto",
///    "interstitial": {"fillRate": 1, "loadDelay": 0.5, "loadFailCode": 204, "displayFailRate": 0,
///                     "displayFailCode": -5201, "closeAfter": 3, "duration": 5},
///    "rewarded": {... same members ..., "rewardLabel": "coins", "rewardAmount": 1},
///    "banner": {"fillRate": 1, "loadDelay": 0.5, "loadFailCode": 204, "refreshInterval": 30}}
struct AdSettings {
  AdAccount account;
  float initializeDelay = 0.25f;      ///< from InitializeSdk to the initialised notification [s]
  uint32_t seed = 0;                  ///< random draws of fill and display failures; 0: from the clock
  std::string reachability = "auto";  ///< "auto", or "online" / "offline" to force the answer
  AdFormatSettings interstitial;
  AdFormatSettings rewarded{.closeAfter = 5.0f, .duration = 15.0f};
  AdFormatSettings banner;
  std::string rewardLabel = "coins";
  int rewardAmount = 1;

  /// Reads one settings document. Missing members keep their defaults; each member of the wrong type
  /// or out of range (it is clamped then), and each unknown member, adds one line to `problems`.
  /// Lines name the setting and what it should be, never a value from the file (a key pasted into
  /// the wrong setting stays out of the log); an unknown member's name is shown only when it is a
  /// short word of letters.
  static AdSettings FromJson(const nlohmann::json& document, std::vector<std::string>& problems);

  /// Reads `baseFile` and lays `overrideFile` over it when that exists. Unreadable or malformed files
  /// and bad members are logged as warnings and skipped.
  static AdSettings Load(const std::string& baseFile, const std::string& overrideFile,
                         FileSystem& fileSystem = FileSystem::Real());
};
