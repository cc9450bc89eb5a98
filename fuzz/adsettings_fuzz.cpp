// The ads settings: ads.json of the data directory laid over the shipped one. Whatever the file
// holds, loading gives settings inside their ranges, and no problem line shows the SDK key.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/sdk/AdSettings.h"

namespace {
bool Within(float v, float lo, float hi) {
  return std::isfinite(v) && v >= lo && v <= hi;
}

void CheckFormat(const AdFormatSettings& f) {
  FUZZ_CHECK(Within(f.fillRate, 0, 1));
  FUZZ_CHECK(Within(f.displayFailRate, 0, 1));
  for (float delay : {f.loadDelay, f.closeAfter, f.duration, f.refreshInterval})
    FUZZ_CHECK(Within(delay, 0, 3600));
}

std::string Shipped() {
  std::ifstream in(std::string(BRICKYARD_ASSETS_DIR) + "/config/ads.json", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool muted = (Log::SetMuted(true), true);
  (void)muted;
  static const std::string shipped = Shipped();
  const std::string text(reinterpret_cast<const char*>(data), size);
  MemoryFileSystem files;
  files.files["/assets/ads.json"] = shipped;
  files.files["/data/ads.json"] = text;
  AdSettings s;
  std::string logged;
  {
    LogCapture log;
    s = AdSettings::Load("/assets/ads.json", "/data/ads.json", files);
    for (const LogLine& line : log.Lines()) logged += line.text + "\n";
  }
  CheckFormat(s.interstitial);
  CheckFormat(s.rewarded);
  CheckFormat(s.banner);
  FUZZ_CHECK(Within(s.initializeDelay, 0, 3600));
  FUZZ_CHECK(s.reachability == "auto" || s.reachability == "online" || s.reachability == "offline");
  // The document on its own, as FromJson reads it.
  // (Text nested too deeply is refused by Load and left out here, as FromJson never sees it.)
  nlohmann::json document =
      JsonDepth::TooDeep(text) ? nlohmann::json(nullptr) : nlohmann::json::parse(text, nullptr, false);
  // A distinctive key (long, of key characters, and written nowhere else in the file) never reaches the log.
  const std::string& key = s.account.sdkKey;
  auto keyChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; };
  if (key.size() >= 16 && std::all_of(key.begin(), key.end(), keyChar) && !document.is_discarded()) {
    const std::string all = document.dump();
    if (all.find(key) == all.rfind(key) && shipped.find(key) == std::string::npos)
      FUZZ_CHECK(logged.find(key) == std::string::npos);
  }
  std::vector<std::string> problems;
  AdSettings alone = AdSettings::FromJson(document, problems);
  CheckFormat(alone.interstitial);
  CheckFormat(alone.rewarded);
  CheckFormat(alone.banner);
  return 0;
}
