/*
 * Keeps saved values in three maps (whole numbers, floats, strings) and writes them as one JSON
 * entry of a preference store. All of this state is static, so callers share it. Attach names the
 * store and empties the maps, and Init then loads them. Each setter checks its input, changes a
 * map and calls SaveData, which writes at once or, inside a batch, leaves the write to the last
 * EndBatch. Text that cannot be read is copied aside, or saving is turned off.
 */
#include "game/persistence/Data_LoaderController.h"

#include <charconv>
#include <optional>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/storage/JsonRecord.h"
#include "platform/storage/PreferenceStore.h"

namespace {
// Number text is culture-independent (digits, '-', '.'), so a store reads back as the same
// numbers on every machine.
std::string ValueText(std::int32_t value) {
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Shortest text that reads back as the same float ("0.5", "1e+20", "-0", "inf", "nan").
std::string ValueText(float value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

const std::string& ValueText(const std::string& value) {
  return value;
}

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view space = " \t\n\v\f\r";
  size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1);
}

std::string Quoted(std::string_view text) {
  return "\"" + JsonRecord::Shortened(text) + "\"";
}

bool ParseValue(std::string_view text, std::string& value, std::string&) {
  // Kept as it is: white space around a string belongs to the value, unlike with numbers.
  value = std::string(text);
  return true;
}

// Decimal, with optional white space around it and one leading sign.
bool ParseValue(std::string_view text, std::int32_t& value, std::string& problem) {
  std::string_view t = Trimmed(text);
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  // Also catches a second sign: "--5" arrives here as "-5".
  if (t.empty() || t.find_first_not_of("0123456789") != std::string_view::npos) {
    problem = "value " + Quoted(text) + " is not a whole number";
    return false;
  }
  // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  std::uint64_t magnitude = 0;
  for (char c : t) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so the 64-bit magnitude cannot overflow however long the text is.
    if (magnitude > limit) {
      problem = "value " + Quoted(text) + " does not fit in 32 bits";
      return false;
    }
  }
  // Negated in 64 bits, because 2147483648 does not fit a signed 32-bit number until the sign is
  // applied.
  std::int64_t signedValue =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  value = static_cast<std::int32_t>(signedValue);
  return true;
}

// Decimal point, optional sign, exponent, "inf" and "nan", white space around it. No group
// separators: a ',' may be another culture's decimal separator, and guessing would change the number.
bool ParseValue(std::string_view text, float& value, std::string& problem) {
  std::string_view t = Trimmed(text);
  // std::from_chars takes no leading '+', so it is cut off here. Without the check below, "+-1"
  // would then read as -1.
  if (!t.empty() && t[0] == '+') {
    t.remove_prefix(1);
    if (!t.empty() && t[0] == '-') t = {};  // "+-1"
  }
  const char* end = t.data() + t.size();
  auto result = std::from_chars(t.data(), end, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    problem = "value " + Quoted(text) + " is out of the range of a 32-bit float";
    return false;
  }
  // Reading stops at the first character that does not belong: "1,5" yields 1 with the pointer at
  // ',', and the end check rejects it.
  if (t.empty() || result.ec != std::errc() || result.ptr != end) {
    problem = "value " + Quoted(text) + " is not a number";
    return false;
  }
  return true;
}
}  // namespace

// Starts from empty maps and reads nothing; that is left to Init. The version moves so that a
// viewer comparing versions asks for the problem text again.
void Data_LoaderController::Attach(PreferenceStore* store) {
  preferences = store;
  batchDepth = 0;
  savePending = false;
  lastSaveFailed = false;
  ++saveProblemVersion;
  stringsDict = {};
  integersDict = {};
  floatsDict = {};
}

void Data_LoaderController::Init() {
  LoadData();
}

void Data_LoaderController::BeginBatch() {
  ++batchDepth;
}

void Data_LoaderController::EndBatch() {
  // With two batches open, the inner call takes the depth from 2 to 1 and returns; the outer one
  // reaches 0 and saves once, if a save was asked for. A call without an open batch does nothing.
  if (batchDepth == 0 || --batchDepth > 0 || !savePending) return;
  savePending = false;
  SaveData();
}

void Data_LoaderController::GroupSavesBy(Engine& engine) {
  engine.batchOpened.Add([] { BeginBatch(); });
  engine.batchClosed.Add([] { EndBatch(); });
}

std::string Data_LoaderController::SaveProblem() {
  if (!preferences) return {};
  // Checked first, because SaveData returns before updating lastSaveFailed while saving is off.
  if (!preferences->SavingOff().empty())
    return "Progress is not saved this run: saved data could not be kept aside";
  if (lastSaveFailed) return "Progress could not be saved (see the log)";
  return {};
}

bool Data_LoaderController::HasKey(const std::string& key) {
  // The maps are independent: one key may hold a whole number, a float and a string at once.
  return stringsDict.Contains(key) || integersDict.Contains(key) || floatsDict.Contains(key);
}

void Data_LoaderController::SetInt(const std::string& key, std::int32_t value) {
  if (!CanStore(key, nullptr)) return;
  integersDict.Set(key, value);
  SaveData();
}

void Data_LoaderController::SetFloat(const std::string& key, float value) {
  if (!CanStore(key, nullptr)) return;
  floatsDict.Set(key, value);
  SaveData();
}

void Data_LoaderController::SetString(const std::string& key, const std::string& value) {
  if (!CanStore(key, &value)) return;
  stringsDict.Set(key, value);
  SaveData();
}

void Data_LoaderController::SetString(const std::string& key, const char* value) {
  // Null becomes an empty string; building a std::string from a null pointer would be undefined
  // behaviour.
  SetString(key, value ? std::string(value) : std::string());
}

void Data_LoaderController::SetBool(const std::string& key, bool value) {
  // Shares the whole-number map, so SetBool and SetInt on one key overwrite each other.
  SetInt(key, value ? 1 : 0);
}

std::int32_t Data_LoaderController::GetInt(const std::string& key) {
  // A key absent from this map gives 0, just like a stored 0.
  const std::int32_t* value = integersDict.Find(key);
  return value ? *value : 0;
}

float Data_LoaderController::GetFloat(const std::string& key) {
  const float* value = floatsDict.Find(key);
  return value ? *value : 0.0f;
}

std::string Data_LoaderController::GetString(const std::string& key) {
  const std::string* value = stringsDict.Find(key);
  return value ? *value : std::string();
}

bool Data_LoaderController::GetBool(const std::string& key) {
  // Just 1 counts as true; a stored 2 or a missing key gives false.
  return GetInt(key) == 1;
}

void Data_LoaderController::LoadData() {
  if (!preferences) return;
  if (!preferences->HasKey(kEntryName)) SaveData();
  std::string text = preferences->GetString(kEntryName);
  PrefsStoreData data;
  std::vector<std::string> problems;
  JsonRecord::Read(text, data, problems);
  // Each map is replaced only once its text has been read completely.
  auto integers = DeserializeDictionary<std::int32_t>(data.i, "i", problems);
  integersDict = std::move(integers);
  auto floats = DeserializeDictionary<float>(data.f, "f", problems);
  floatsDict = std::move(floats);
  auto strings = DeserializeDictionary<std::string>(data.s, "s", problems);
  stringsDict = std::move(strings);
  // Comes last because the report counts the pairs now in the maps.
  if (!problems.empty()) ReportUnreadable(text, problems);
}

void Data_LoaderController::SaveData() {
  // Inside a batch the request is only noted. The maps already hold the change, so getters see it
  // at once.
  if (batchDepth > 0) {
    savePending = true;
    return;
  }
  PrefsStoreData data;
  data.i = SerializeDictionary(integersDict);
  data.f = SerializeDictionary(floatsDict);
  data.s = SerializeDictionary(stringsDict);
  // A failed write is logged by the preference store; the maps keep the new value and the next
  // save writes it.
  if (!preferences || !preferences->SavingOff().empty()) return;
  const bool failed = !preferences->SetString(kEntryName, JsonRecord::Write(data));
  // The version moves when success turns to failure or back: three failed writes in a row after a
  // good one raise it once.
  if (failed != lastSaveFailed) ++saveProblemVersion;
  lastSaveFailed = failed;
}

// Joins pairs with '|' and key to value with '&': a = 1 and b = 2 give "a&1|b&2", an empty map
// gives empty text. Nothing is escaped, which is why CanStore refuses both separators.
template <class V>
std::string Data_LoaderController::SerializeDictionary(const InsertionOrderedMap<std::string, V>& map) {
  std::string text;
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) text += '|';
    first = false;
    text += key;
    text += '&';
    text += ValueText(value);
  }
  return text;
}

// Reverses SerializeDictionary and carries on past bad pieces. Read as whole numbers, "a&1|b|c&x"
// yields a = 1 and two problems: "b" has no '&', and "x" is not a number.
template <class V>
InsertionOrderedMap<std::string, V> Data_LoaderController::DeserializeDictionary(
    std::string_view text, const char* member, std::vector<std::string>& problems) {
  InsertionOrderedMap<std::string, V> map;
  // Without this, the loop would report empty text as a piece that has no '&'.
  if (text.empty()) return map;
  auto note = [&](const std::string& problem) {
    problems.push_back(std::string("in \"") + member + "\": " + problem);
  };
  size_t start = 0;
  for (;;) {
    size_t bar = text.find('|', start);
    std::string_view piece =
        text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    size_t amp = piece.find('&');
    if (amp == std::string_view::npos) {
      note("piece " + Quoted(piece) + " has no '&'");
    } else {
      std::string key(piece.substr(0, amp));
      std::string_view valueText = piece.substr(amp + 1);
      // The value ends at a second '&' if there is one: "a&1&2" gives 1.
      valueText = valueText.substr(0, valueText.find('&'));
      V value{};
      std::string problem;
      if (!ParseValue(valueText, value, problem)) {
        note("key " + Quoted(key) + ": " + problem);
      } else {
        if (map.Contains(key)) note("key " + Quoted(key) + " occurs twice (the later value was kept)");
        map.Set(key, std::move(value));
      }
    }
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return map;
}

// Gate for the setters: on false the map is unchanged and the reason is logged. A string value
// "x|y" would otherwise read back as two pieces. Null for stringValue means a number, whose text
// contains neither separator.
bool Data_LoaderController::CanStore(const std::string& key, const std::string* stringValue) {
  auto corrupts = [](const std::string& text) { return text.find_first_of("|&") != std::string::npos; };
  const char* fault = nullptr;
  if (corrupts(key) || (stringValue && corrupts(*stringValue))) {
    fault = "keys and string values may not contain '|' or '&'";
  } else if (!JsonRecord::IsValidUtf8(key) || (stringValue && !JsonRecord::IsValidUtf8(*stringValue))) {
    fault = "keys and string values must be UTF-8";
  }
  if (!fault) return true;
  Log::Error("Data_LoaderController: not storing key " + Quoted(key) + ": " + fault);
  return false;
}

// Relies on LoadData having checked that preferences is set and having filled the maps.
void Data_LoaderController::ReportUnreadable(const std::string& text,
                                             const std::vector<std::string>& problems) {
  std::string listed;
  const size_t shown = 3;
  // Lists at most three problems; with five, the text ends in "; and 2 more".
  for (size_t n = 0; n < problems.size() && n < shown; ++n) listed += (n ? "; " : "") + problems[n];
  if (problems.size() > shown) listed += "; and " + std::to_string(problems.size() - shown) + " more";
  std::optional<std::string> copy = preferences->KeepCopy(std::string(kEntryName) + ".unreadable", text);
  // Saving now would overwrite the only record of what could not be read.
  ++saveProblemVersion;
  // With saving off, SaveData returns before it writes, so the entry keeps its text, and
  // SaveProblem has a message to show.
  if (!copy)
    preferences->TurnSavingOff(std::string("saved data \"") + kEntryName +
                               "\" could not be read and no copy of it could be kept");
  size_t pairs = stringsDict.Size() + integersDict.Size() + floatsDict.Size();
  Log::Warning(
      std::string("saved data \"") + kEntryName + "\" could not be read in full (" + listed + "); " +
      (copy ? "kept a copy in " + *copy
            : std::string("no copy could be kept, so nothing is saved this run and the entry stays as "
                          "it is")) +
      "; loaded the " + std::to_string(pairs) + " pairs that could be read");
}
