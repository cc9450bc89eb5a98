/*
 * Writes a sweep record as one JSON line and reads it back. ToJson alone decides which fields a
 * record is written with, and both ToLine and SameOutcome build on it; FromLine is its mirror and
 * fills a default record key by key. Crashed records are written in a shorter form without game
 * fields, which then read back as their defaults.
 */
#include "app/sweep/SweepRecord.h"

#include <nlohmann/json.hpp>

namespace {
// An absent or null key keeps the value `out` already has; one of the wrong type throws, which
// FromLine turns into nullopt.
template <class T>
void ReadIf(const nlohmann::json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it != j.end() && !it->is_null()) out = it->get<T>();
}

nlohmann::json ToJson(const SweepRecord& r) {
  nlohmann::json j = nlohmann::json::object();
  j["seed"] = r.seed;
  j["place"] = r.place;
  if (r.crashed) {
    // The worker broke off before the level's line: no game fields to give.
    j["crashed"] = true;
    j["ended"] = false;
    j["stalled"] = false;
    j["exitStatus"] = r.exitStatus;
    j["stderrTail"] = r.stderrTail;
    j["command"] = r.command;
    j["wallSeconds"] = r.wallSeconds;
    return j;
  }
  j["level"] = r.level;
  j["template"] = r.templateIndex;
  j["result"] = r.result;
  j["winner"] = r.winner ? nlohmann::json(*r.winner) : nlohmann::json(nullptr);
  j["rounds"] = r.rounds;
  j["seconds"] = r.seconds;
  j["delivered"] = r.delivered;
  j["dropouts"] = r.dropouts;
  j["roundEnds"] = r.roundEnds;
  j["roundDelivered"] = r.roundDelivered;
  nlohmann::json colours = nlohmann::json::array();
  for (const std::string& c : r.colours)
    colours.push_back(c.empty() ? nlohmann::json(nullptr) : nlohmann::json(c));
  j["colours"] = colours;
  j["pickedUp"] = r.pickedUp;
  j["dropped"] = r.dropped;
  j["bumps"] = r.bumps;
  j["knockDowns"] = r.knockDowns;
  j["ended"] = r.ended;
  j["stalled"] = r.stalled;
  j["crashed"] = false;
  if (!r.command.empty()) j["command"] = r.command;
  j["wallSeconds"] = r.wallSeconds;
  return j;
}
}  // namespace

std::string SweepRecord::ToLine() const {
  // Lines stay valid UTF-8 whatever a crashed worker wrote to its standard error.
  return ToJson(*this).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<SweepRecord> SweepRecord::FromLine(const std::string& line) {
  nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
  // The seed is the one key a line must have. The parser does not store a negative or fractional
  // number as unsigned, so such a line is refused.
  if (!j.is_object() || !j.contains("seed") || !j["seed"].is_number_unsigned()) return std::nullopt;
  SweepRecord r;
  try {
    ReadIf(j, "seed", r.seed);
    ReadIf(j, "place", r.place);
    ReadIf(j, "level", r.level);
    ReadIf(j, "template", r.templateIndex);
    ReadIf(j, "result", r.result);
    if (j.contains("winner") && j["winner"].is_number_integer()) r.winner = j["winner"].get<int>();
    ReadIf(j, "rounds", r.rounds);
    ReadIf(j, "seconds", r.seconds);
    ReadIf(j, "delivered", r.delivered);
    ReadIf(j, "dropouts", r.dropouts);
    ReadIf(j, "roundEnds", r.roundEnds);
    ReadIf(j, "roundDelivered", r.roundDelivered);
    // Null entries, which ToJson writes for slots without a character, stay empty strings; entries
    // past the fourth are ignored.
    if (j.contains("colours") && j["colours"].is_array())
      for (size_t i = 0; i < r.colours.size() && i < j["colours"].size(); ++i)
        if (j["colours"][i].is_string()) r.colours[i] = j["colours"][i].get<std::string>();
    ReadIf(j, "pickedUp", r.pickedUp);
    ReadIf(j, "dropped", r.dropped);
    ReadIf(j, "bumps", r.bumps);
    ReadIf(j, "knockDowns", r.knockDowns);
    ReadIf(j, "ended", r.ended);
    ReadIf(j, "stalled", r.stalled);
    ReadIf(j, "crashed", r.crashed);
    ReadIf(j, "exitStatus", r.exitStatus);
    ReadIf(j, "stderrTail", r.stderrTail);
    ReadIf(j, "command", r.command);
    ReadIf(j, "wallSeconds", r.wallSeconds);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // a field of the wrong type: not one of our lines
  }
  if (r.place < 1) return std::nullopt;
  return r;
}

// Comparing the JSON form leaves out what ToJson does not write, so for a crash the game fields do
// not count, nor does exitStatus for a level that was played.
bool SweepRecord::SameOutcome(const SweepRecord& o) const {
  SweepRecord a = *this, b = o;
  a.wallSeconds = b.wallSeconds = 0;
  return ToJson(a) == ToJson(b);
}
