/*
 * Builds one AdSettings out of up to two JSON files. Load parses each file, merges them into a
 * single document and hands it to FromJson, which starts from the defaults and reads member by
 * member through a Reader, so a member that is absent or of the wrong type leaves its default
 * standing. Nested objects get a Reader of their own that adds to the same problem list, and Load
 * logs that list at the end. Finish has to come after the last read, because it reports whatever
 * was not asked for.
 */
#include "platform/sdk/AdSettings.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"

namespace {

using Json = nlohmann::json;

constexpr float kMaxDelay = 3600.0f;  // [s] longer than any sensible test or play session needs

// Spelled-out ranges keep the answer independent of the locale and, unlike isalnum, defined for
// bytes above 127, which may be negative as char.
bool IsKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/// Reads members of one JSON object and notes every problem with its path.
class Reader {
 public:
  Reader(const Json& object, std::string path, std::vector<std::string>& problemList)
      : j(object), prefix(std::move(path)), problems(problemList) {}

  void Text(const char* name, std::string& out) {
    const Json* v = Take(name);
    if (!v) return;
    if (!v->is_string()) {
      Problem(name, "is not a string");
      return;
    }
    out = v->get<std::string>();
  }
  void Number(const char* name, float& out, float lo, float hi) {
    const Json* v = Take(name);
    if (!v) return;
    // NaN stands for any value that is not a number, so the one check below refuses a string and a
    // boolean alike and leaves `out` as it was.
    double d = v->is_number() ? v->get<double>() : std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(d)) {
      Problem(name, "is not a finite number");
      return;
    }
    // A value out of range is noted but still used: a fillRate of 1.5 is stored as 1 and reported
    // as out of range [0.0, 1.0].
    if (d < lo || d > hi) Problem(name, "is out of range [" + Bound(lo) + ", " + Bound(hi) + "], clamped");
    out = static_cast<float>(std::clamp(d, static_cast<double>(lo), static_cast<double>(hi)));
  }
  void Integer(const char* name, int& out) {
    const Json* v = Take(name);
    if (!v) return;
    // The unsigned case comes first because is_number_integer is also true for unsigned values:
    // 18446744073709551615 read as int64_t would turn into -1 and pass. Parsed text holds 204 as
    // unsigned and -5201 as signed; 2.0 is a float and is refused.
    bool fits = v->is_number_unsigned()
                    ? v->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                : v->is_number_integer() ? v->get<int64_t>() >= std::numeric_limits<int>::min() &&
                                               v->get<int64_t>() <= std::numeric_limits<int>::max()
                                         : false;
    if (!fits) {
      Problem(name, "is not a 32-bit integer");
      return;
    }
    out = static_cast<int>(v->get<int64_t>());
  }
  void Unsigned(const char* name, uint32_t& out) {
    const Json* v = Take(name);
    if (!v) return;
    if (!v->is_number_unsigned() || v->get<uint64_t>() > std::numeric_limits<uint32_t>::max()) {
      Problem(name, "is not an unsigned 32-bit integer");
      return;
    }
    out = static_cast<uint32_t>(v->get<uint64_t>());
  }
  const Json* Object(const char* name) {
    const Json* v = Take(name);
    if (v && !v->is_object()) {
      Problem(name, "is not an object");
      return nullptr;
    }
    return v;
  }
  /// Every member not read so far is unknown. Its name is shown only when it reads as a name (a
  /// mistyped setting); anything else may be a value pasted in the wrong place, even the key.
  void Finish() {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (std::find(seen.begin(), seen.end(), it.key()) != seen.end()) continue;
      problems.push_back(prefix + (LooksLikeAName(it.key()) ? it.key() : std::string("<a name not shown>")) +
                         " is not a known setting");
    }
  }
  std::vector<std::string>& Problems() { return problems; }
  const std::string& Prefix() const { return prefix; }

 private:
  const Json* Take(const char* name) {
    // Noted before the lookup, so a member of the wrong type, already reported once, is not
    // reported again as unknown by Finish.
    seen.emplace_back(name);
    auto it = j.find(name);
    return it == j.end() ? nullptr : &*it;
  }
  void Problem(const char* name, const std::string& what) { problems.push_back(prefix + name + " " + what); }
  /// A range bound of ours (never a value from the file), as JSON writes it.
  static std::string Bound(float v) { return Json(v).dump(); }
  /// Letters only and short: every setting's name is.
  static bool LooksLikeAName(const std::string& text) {
    return !text.empty() && text.size() <= 24 && std::all_of(text.begin(), text.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
  }

  // Held by reference: the object must outlive the reader and the pointers Object returns, which
  // point into it.
  const Json& j;
  std::string prefix;
  std::vector<std::string>& problems;
  std::vector<std::string> seen;
};

// Members that do not belong to the kind are not read and so are left for Finish to report: a
// refreshInterval under "interstitial" is named there as an unknown setting. A non-null `rewarded`
// also takes the reward members, which are stored in AdSettings itself and not in `out`.
void ReadFormat(Reader& parent, const char* name, AdFormatSettings& out, bool fullScreen,
                AdSettings* rewarded) {
  const Json* object = parent.Object(name);
  if (!object) return;
  Reader r(*object, parent.Prefix() + name + ".", parent.Problems());
  r.Number("fillRate", out.fillRate, 0.0f, 1.0f);
  r.Number("loadDelay", out.loadDelay, 0.0f, kMaxDelay);
  r.Integer("loadFailCode", out.loadFailCode);
  if (fullScreen) {
    r.Number("displayFailRate", out.displayFailRate, 0.0f, 1.0f);
    r.Integer("displayFailCode", out.displayFailCode);
    r.Number("closeAfter", out.closeAfter, 0.0f, kMaxDelay);
    r.Number("duration", out.duration, 0.0f, kMaxDelay);
  } else {
    r.Number("refreshInterval", out.refreshInterval, 0.0f, kMaxDelay);
  }
  if (rewarded) {
    r.Text("rewardLabel", rewarded->rewardLabel);
    r.Integer("rewardAmount", rewarded->rewardAmount);
  }
  r.Finish();
}

}  // namespace

bool AdAccount::IsSdkKeyForm(const std::string& text) {
  return text.size() == 86 && std::all_of(text.begin(), text.end(), IsKeyChar);
}

bool AdAccount::IsAdUnitIdForm(const std::string& text) {
  return text.size() == 16 && std::all_of(text.begin(), text.end(), IsHexDigit);
}

AdSettings AdSettings::FromJson(const Json& document, std::vector<std::string>& problems) {
  AdSettings s;
  if (!document.is_object()) {
    problems.push_back("the settings are not a JSON object");
    return s;
  }
  Reader r(document, "", problems);
  r.Text("sdkKey", s.account.sdkKey);
  r.Text("adUnitId", s.account.adUnitId);
  r.Text("adUnitIdReward", s.account.adUnitIdReward);
  r.Text("bannerAdUnitId", s.account.bannerAdUnitId);
  r.Number("initializeDelay", s.initializeDelay, 0.0f, kMaxDelay);
  r.Unsigned("seed", s.seed);
  // Read into a copy so that an unknown word cannot replace the default; a value that is not a
  // string leaves the copy valid and adds only the line from Text.
  std::string reach = s.reachability;
  r.Text("reachability", reach);
  if (reach == "auto" || reach == "online" || reach == "offline")
    s.reachability = reach;
  else
    problems.push_back("reachability is not \"auto\", \"online\" or \"offline\"");
  ReadFormat(r, "interstitial", s.interstitial, true, nullptr);
  ReadFormat(r, "rewarded", s.rewarded, true, &s);
  ReadFormat(r, "banner", s.banner, false, nullptr);
  r.Finish();
  // These checks only report: a key or id of the wrong form still stays in the result. Empty ones
  // are skipped, since that is their default.
  if (!s.account.sdkKey.empty() && !AdAccount::IsSdkKeyForm(s.account.sdkKey))
    problems.push_back("sdkKey is not 86 letters, digits, '-' or '_'");
  if (!s.account.adUnitId.empty() && !AdAccount::IsAdUnitIdForm(s.account.adUnitId))
    problems.push_back("adUnitId is not 16 hexadecimal digits");
  if (!s.account.bannerAdUnitId.empty() && !AdAccount::IsAdUnitIdForm(s.account.bannerAdUnitId))
    problems.push_back("bannerAdUnitId is not 16 hexadecimal digits");
  return s;
}

AdSettings AdSettings::Load(const std::string& baseFile, const std::string& overrideFile,
                            FileSystem& fileSystem) {
  Json document = Json::object();
  for (const std::string* file : {&baseFile, &overrideFile}) {
    if (file->empty()) continue;
    std::string text;
    if (std::error_code e = fileSystem.ReadFile(*file, text)) {
      // The override is optional; the asset file is expected.
      if (file == &baseFile || e.value() != ENOENT)
        Log::Warning("ads settings: cannot read " + *file + ": " + e.message());
      continue;
    }
    if (JsonDepth::TooDeep(text)) {
      Log::Warning("ads settings: " + *file + " " + JsonDepth::Problem() + "; it is ignored");
      continue;
    }
    Json layer = Json::parse(text, nullptr, false);
    // Anything but an object must stop here, because merge_patch with, say, an array would replace
    // the whole document and lose the asset file's settings.
    if (layer.is_discarded() || !layer.is_object()) {
      Log::Warning("ads settings: " + *file + " is not a JSON object; it is ignored");
      continue;
    }
    // A null in the override removes the member, which brings back the default of AdSettings
    // rather than the asset file's value.
    document.merge_patch(layer);
  }
  std::vector<std::string> problems;
  AdSettings s = FromJson(document, problems);
  for (const std::string& p : problems) Log::Warning("ads settings: " + p);
  if (s.account.sdkKey.empty()) Log::Warning("ads settings: no sdkKey is set");
  return s;
}
