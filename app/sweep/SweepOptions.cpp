/*
 * Parses the words of a sweep command line into options and answers which seeds and building
 * templates those options stand for. Parse works left to right into one local copy, stops at the
 * first bad word, and checks what the options need of each other once all words are read. Whole
 * numbers go through strict helpers that accept an entire string or nothing. Seeds, Covers and
 * TemplateFor rely on the ranges Parse has enforced, notably a non-empty seed range and a shard
 * index between 1 and the shard count.
 */
#include "app/sweep/SweepOptions.h"

#include <charconv>
#include <cmath>
#include <filesystem>

namespace {
// A sweep of more seeds than this is a typo, not a plan (and would not fit the report).
constexpr std::uint64_t kMaxSeedsPerSweep = 10'000'000;
// The game's --seed takes a signed 64-bit integer.
constexpr std::uint64_t kMaxSeed = 9'223'372'036'854'775'807ULL;

// from_chars takes no minus sign here and skips no spaces, and the end check refuses trailing
// characters, so "-3", " 3", "3x" and the empty string all fail, as does a number beyond 64 bits.
bool ParseUnsigned(const std::string& s, std::uint64_t& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}
// "A-B", or "A" for A-A.
bool ParseRange(const std::string& s, std::uint64_t& first, std::uint64_t& last) {
  // Splitting at the first dash is enough: "-5" leaves an empty first half and "1-2-3" leaves
  // "2-3" as the second, and ParseUnsigned refuses both.
  const size_t dash = s.find('-');
  if (dash == std::string::npos) return ParseUnsigned(s, first) && ParseUnsigned(s, last);
  return ParseUnsigned(s.substr(0, dash), first) && ParseUnsigned(s.substr(dash + 1), last);
}
bool ParsePositive(const std::string& s, int limit, int& out) {
  std::uint64_t v = 0;
  if (!ParseUnsigned(s, v) || v < 1 || v > static_cast<std::uint64_t>(limit)) return false;
  out = static_cast<int>(v);
  return true;
}
}  // namespace

const char* SweepOptions::HelpText() {
  return R"(Usage:
  brickyard sweep --seeds A-B --out DIR [options]   headless autoplayed levels, one run per seed
  brickyard sweep --merge DIR... --out DIR          join the folders of several shards

Options:
  --seeds A-B        seeds A to B, both included (a single seed: --seeds A)
  --levels K         levels per seed, played in a row as the game would (default 1)
  --jobs N           worker processes (default: one per core)
  --scene FILE       run this scene file instead of "Level1"
  --template A[-B]   start every seed at building template A, or cycle A to B by seed
                     (seed s starts at A + s mod (B - A + 1)), so every landmark gets its share
  --max-seconds S    a level not ended after S seconds of game time is a stall (default 900)
  --shard I/N        run only every N-th seed, starting with the I-th (1 <= I <= N)
  --out DIR          levels.jsonl, summary.txt and report.html go here; running the same
                     command again skips the seeds already in DIR

Ctrl-C stops the workers and keeps every finished seed.
)";
}

std::optional<SweepOptions> SweepOptions::Parse(const std::vector<std::string>& args, std::string& error) {
  SweepOptions o;
  bool haveSeeds = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Help returns at once, before the checks for --out and --seeds, so the result may lack both.
    if (a == "--help" || a == "-h") {
      o.showHelp = true;
      return o;
    }
    // Stands before the value check since it takes a variable number of words, up to the next one
    // that begins with "--".
    if (a == "--merge") {
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.merge.push_back(args[++i]);
      if (o.merge.empty()) {
        error = "--merge needs at least one folder";
        return std::nullopt;
      }
      continue;
    }
    if (i + 1 >= args.size()) {
      error = a.rfind("--", 0) == 0 ? a + " needs a value"
                                    : "unexpected \"" + a + "\" (see brickyard sweep --help)";
      return std::nullopt;
    }
    const std::string v = args[++i];
    if (a == "--seeds") {
      std::uint64_t first = 0, last = 0;
      // last < first is tested before the subtraction, which would wrap otherwise. Comparing the
      // difference avoids adding 1 to it: 0-9999999 has a difference of 9999999 and passes,
      // 0-10000000 is refused.
      if (!ParseRange(v, first, last) || last < first || last - first >= kMaxSeedsPerSweep ||
          last > kMaxSeed) {
        error = "--seeds needs A-B with 0 <= A <= B and at most " + std::to_string(kMaxSeedsPerSweep) +
                " seeds, got \"" + v + "\"";
        return std::nullopt;
      }
      o.firstSeed = first;
      o.lastSeed = last;
      haveSeeds = true;
    } else if (a == "--levels" || a == "--jobs") {
      int n = 0;
      if (!ParsePositive(v, a == "--levels" ? 1000 : 4096, n)) {
        error = a + " needs a positive integer (at most " + (a == "--levels" ? "1000" : "4096") +
                "), got \"" + v + "\"";
        return std::nullopt;
      }
      (a == "--levels" ? o.levels : o.jobs) = n;
    } else if (a == "--template") {
      std::uint64_t first = 0, last = 0;
      if (!ParseRange(v, first, last) || last < first || last > 1000) {
        error = "--template needs A or A-B with 0 <= A <= B <= 1000, got \"" + v + "\"";
        return std::nullopt;
      }
      o.firstTemplate = static_cast<int>(first);
      o.lastTemplate = static_cast<int>(last);
    } else if (a == "--max-seconds") {
      double d = 0;
      auto r = std::from_chars(v.data(), v.data() + v.size(), d);
      // from_chars also reads "inf" and "nan"; a NaN would slip through both comparisons of d, so
      // isfinite has to catch it.
      if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(d) || d <= 0 || d > 1e6) {
        error = "--max-seconds needs a number above 0 (at most 1000000), got \"" + v + "\"";
        return std::nullopt;
      }
      o.maxSeconds = d;
    } else if (a == "--shard") {
      size_t slash = v.find('/');
      if (slash == std::string::npos || !ParsePositive(v.substr(0, slash), 1'000'000, o.shardIndex) ||
          !ParsePositive(v.substr(slash + 1), 1'000'000, o.shardCount) || o.shardIndex > o.shardCount) {
        error = "--shard needs I/N with 1 <= I <= N, got \"" + v + "\"";
        return std::nullopt;
      }
    } else if (a == "--scene" || a == "--out") {
      if (v.empty()) {
        error = a + " needs a non-empty value";
        return std::nullopt;
      }
      (a == "--scene" ? o.scene : o.out) = v;
    } else {
      error = "unknown sweep option \"" + a + "\" (see brickyard sweep --help)";
      return std::nullopt;
    }
  }
  if (o.out.empty()) {
    error = "sweep needs --out DIR";
    return std::nullopt;
  }
  if (o.merge.empty() && !haveSeeds) {
    error = "sweep needs --seeds A-B (or --merge DIR...)";
    return std::nullopt;
  }
  if (!o.merge.empty() && haveSeeds) {
    error = "--merge joins finished folders; it takes no --seeds";
    return std::nullopt;
  }
  // Workers run elsewhere (their own data folder), so the scene is named by its absolute path.
  if (!o.scene.empty()) o.scene = std::filesystem::absolute(o.scene).lexically_normal().string();
  return o;
}

// With --template 3-5 the count is 3, so seed 10 starts at 3 + 10 mod 3 = 4.
int SweepOptions::TemplateFor(std::uint64_t seed) const {
  if (firstTemplate < 0) return -1;
  const auto count = static_cast<std::uint64_t>(lastTemplate - firstTemplate + 1);
  return firstTemplate + static_cast<int>(seed % count);
}

std::string SweepOptions::TemplateRange() const {
  if (firstTemplate < 0) return {};
  if (firstTemplate == lastTemplate) return std::to_string(firstTemplate);
  return std::to_string(firstTemplate) + "-" + std::to_string(lastTemplate);
}

// Seeds 1 to 10 as shard 2/4 start at 1 + 1 = 2 and give 2, 6, 10. The distance left to lastSeed
// is compared with the step before the step is added, so s cannot run past the end or wrap; a
// shard whose offset lies beyond the range gets no seeds.
std::vector<std::uint64_t> SweepOptions::Seeds() const {
  std::vector<std::uint64_t> seeds;
  const std::uint64_t step = static_cast<std::uint64_t>(shardCount);
  const std::uint64_t offset = static_cast<std::uint64_t>(shardIndex - 1);
  if (lastSeed - firstSeed < offset) return seeds;
  for (std::uint64_t s = firstSeed + offset;; s += step) {
    seeds.push_back(s);
    if (lastSeed - s < step) break;
  }
  return seeds;
}

// Same arithmetic as Seeds without building the list: seed 6 of 1 to 10 in shard 2/4 gives (6 - 1)
// mod 4 = 1, which equals 2 - 1. The range test comes first, so the subtraction cannot wrap.
bool SweepOptions::Covers(std::uint64_t seed) const {
  return seed >= firstSeed && seed <= lastSeed &&
         (seed - firstSeed) % static_cast<std::uint64_t>(shardCount) ==
             static_cast<std::uint64_t>(shardIndex - 1);
}
