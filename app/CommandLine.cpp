/*
 * Turns the program's arguments into one CommandLine value, or into an error text for the caller
 * to show. A first argument without a leading dash selects a subcommand, whose own arguments are
 * passed on unread. Otherwise a single loop walks the options from left to right, fetching values
 * through one helper and checking each before it is stored. Rules that span several options are
 * tested after the loop, so the order of options does not matter to them. Nothing is run or
 * printed here.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "app/MsaaSetting.h"

namespace {
// Accepts the text only if all of it is one finite number. from_chars stops at the first character
// it cannot use, so "1.5s" leaves r.ptr short of the end and fails. It also reads "inf" and "nan",
// which the isfinite test turns away. Empty text, a leading space and a leading plus sign fail as
// well.
bool ParseDouble(const std::string& s, double& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}
// Whole-text rule as in ParseDouble: "12x" and "3.0" fail, and so does a number too large for long
// long, which from_chars reports as an error instead of wrapping.
bool ParseInt(const std::string& s, long long& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}
}  // namespace

// The text is a raw string literal, printed with its line breaks and spacing exactly as typed
// here. Parse does not read it, so an option added or changed there has to be changed here by
// hand.
const char* CommandLine::HelpText() {
  return R"(brickyard — a casual 3D arena game of coloured bricks

Usage:
  brickyard [options]                a window; with no display, headless when --autoplay or
                                     --levels is given, else exit 2
  brickyard analytics <data dir>     summary of the local analytics files
  brickyard sweep --seeds A-B --out DIR [options]
                                     many seeded headless levels on every core, with a report
                                     (see `brickyard sweep --help` and docs/SWEEP.md)

Options:
  --headless             no window; deterministic clock at 1/60 s frames, as fast as the machine runs
  --autoplay             the autopilot steers the player's character through the joystick axes and
                         presses the start tap and the end screen's button as a player would
  --levels K             play K levels in a row, then exit 0 (one JSON line per level on stdout)
  --seed N               seed the shared random generator and the palette's shuffle
  --data-dir DIR         where the store and analytics live
                         (default $XDG_DATA_HOME/brickyard, else ~/.local/share/brickyard)
  --max-seconds S        game-time bound per level; exit 3 when reached
  --scene FILE           run this scene file instead of "Level1"
  --template T           store building template index T before the first level, as a won level
                         would (0 rocket, 1 lighthouse, 2 phone, 3 moai; past the last: 0)
  --run-seconds S        run S seconds of game time, then exit
  --dump OUT             with --run-seconds: save the running scene to OUT (scene-file format)
  --tap-at T             press the primary pointer at game time T (repeatable)
  --axes T,H,V           set the joystick axes to (H, V) from game time T on (repeatable)
  --screenshot FILE      write the frame as PNG after --frames N frames (or at the level's end
                         with --autoplay)
  --frames N             frames to run before --screenshot
  --msaa N|auto          multisampling of the window: 0, 2, 4 or 8; auto (default, or the
                         settings' choice): 4, none on a software renderer such as llvmpipe
  --colour-symbols       show the colour symbols this run (the settings keep their own choice)
  --show-settings        open the settings panel over the start prompt (for pictures)
  --verbose              debug log lines on standard error (always on in debug builds)
  --sweep-record         with --headless --autoplay: each level's line also carries the counts a
                         sweep gathers (seed, place, round ends, bumps, bricks per character, ...)
  --version              print the version
  --help                 print this text
)";
}

// On failure the result is empty and error holds the message; on success error is left as it was.
// With no arguments at all the defaults of CommandLine are returned.
std::optional<CommandLine> CommandLine::Parse(int argc, char** argv, std::string& error) {
  CommandLine c;
  // Takes i by reference and moves it onto the value, so the loop's own increment then goes on to
  // the next option. The next argument is taken whatever it looks like: "--seed --headless" reads
  // "--headless" as the seed, which then fails as a number.
  auto need = [&](int& i, const char* opt) -> std::optional<std::string> {
    if (i + 1 >= argc) {
      error = std::string(opt) + " needs a value";
      return std::nullopt;
    }
    return std::string(argv[++i]);
  };
  int i = 1;
  // Only the first argument can name a subcommand; a bare word later on is an unknown option. An
  // empty first argument also lands here, because its first character is the terminating zero, and
  // is refused as an unknown command.
  if (argc > 1 && argv[1][0] != '-') {
    c.subcommand = argv[1];
    for (int k = 2; k < argc; ++k) c.subcommandArgs.push_back(argv[k]);
    if (c.subcommand != "analytics" && c.subcommand != "sweep") {
      error = "unknown command \"" + c.subcommand + "\"";
      return std::nullopt;
    }
    return c;
  }
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless") {
      c.headless = true;
    } else if (a == "--autoplay") {
      c.autoplay = true;
    } else if (a == "--help" || a == "-h") {
      c.showHelp = true;
    } else if (a == "--version") {
      c.showVersion = true;
    } else if (a == "--verbose") {
      c.verbose = true;
    } else if (a == "--sweep-record") {
      c.sweepRecord = true;
    } else if (a == "--colour-symbols") {
      c.colourSymbols = true;
    } else if (a == "--show-settings") {
      c.showSettings = true;
    } else if (a == "--scene" || a == "--dump" || a == "--data-dir" || a == "--screenshot") {
      auto v = need(i, a.c_str());
      if (!v) return std::nullopt;
      // An empty dumpFile means that no dump was asked for, as the check after the loop shows, so
      // an explicit empty value must not slip through as if the option were absent.
      if (v->empty()) {
        error = a + " needs a non-empty value";
        return std::nullopt;
      }
      (a == "--scene"      ? c.scene
       : a == "--dump"     ? c.dumpFile
       : a == "--data-dir" ? c.dataDir
                           : c.screenshot) = *v;
    } else if (a == "--run-seconds" || a == "--max-seconds" || a == "--tap-at") {
      auto v = need(i, a.c_str());
      if (!v) return std::nullopt;
      double d;
      // d has no value until ParseDouble succeeds, so the parse has to stay on the left of the
      // range test. Zero is allowed.
      if (!ParseDouble(*v, d) || d < 0) {
        error = a + " needs a non-negative number, got \"" + *v + "\"";
        return std::nullopt;
      }
      // The two limits keep the last value given, while every --tap-at adds one more time, in
      // command-line order and unsorted.
      if (a == "--run-seconds")
        c.runSeconds = d;
      else if (a == "--max-seconds")
        c.maxSeconds = d;
      else
        c.tapTimes.push_back(d);
    } else if (a == "--template") {
      auto v = need(i, a.c_str());
      if (!v) return std::nullopt;
      long long n;
      // The upper bound also keeps the later cast to int from losing anything.
      if (!ParseInt(*v, n) || n < 0 || n > 1000000) {
        error = "--template needs an integer from 0 to 1000000, got \"" + *v + "\"";
        return std::nullopt;
      }
      c.firstTemplate = static_cast<int>(n);
    } else if (a == "--levels" || a == "--frames" || a == "--seed") {
      auto v = need(i, a.c_str());
      if (!v) return std::nullopt;
      long long n;
      // A seed may be 0 and go up to the largest long long; levels and frames must lie between 1
      // and 1000000. So "--seed 0" passes and "--levels 0" does not.
      if (!ParseInt(*v, n) || n < (a == "--seed" ? 0 : 1) || (a != "--seed" && n > 1000000)) {
        error =
            a + " needs a " + (a == "--seed" ? "non-negative" : "positive") + " integer, got \"" + *v + "\"";
        return std::nullopt;
      }
      if (a == "--levels")
        c.levels = static_cast<int>(n);
      else if (a == "--frames")
        c.frames = static_cast<int>(n);
      else
        c.seed = static_cast<uint64_t>(n);
    } else if (a == "--msaa") {
      auto v = need(i, a.c_str());
      if (!v) return std::nullopt;
      c.msaa = MsaaSetting::Parse(*v);
      if (!c.msaa) {
        error = "--msaa needs 0, 2, 4, 8 or auto, got \"" + *v + "\"";
        return std::nullopt;
      }
    } else if (a == "--axes") {
      auto v = need(i, a.c_str());
      if (!v) return std::nullopt;
      // For "2.5,-1,0" the commas are at 3 and 6, so the pieces are "2.5", two characters from 4,
      // "-1", and the rest from 7, "0".
      size_t p1 = v->find(','), p2 = p1 == std::string::npos ? p1 : v->find(',', p1 + 1);
      double t, h, vv;
      // The comma test must come first: with no comma, each substr would return the whole text,
      // and a plain "0" would pass as three zeros. A fourth value fails because the last piece
      // then still holds a comma. The range tests come last, as they read numbers that exist only
      // once all three pieces have parsed.
      if (p2 == std::string::npos || !ParseDouble(v->substr(0, p1), t) ||
          !ParseDouble(v->substr(p1 + 1, p2 - p1 - 1), h) || !ParseDouble(v->substr(p2 + 1), vv) || t < 0 ||
          std::fabs(h) > 1 || std::fabs(vv) > 1) {
        error = "--axes needs T,H,V with T >= 0 and H, V in [-1, 1], got \"" + *v + "\"";
        return std::nullopt;
      }
      // Entries are kept in the order given, not sorted by time.
      c.axes.push_back({t, static_cast<float>(h), static_cast<float>(vv)});
    } else {
      error = "unknown option \"" + a + "\" (see --help)";
      return std::nullopt;
    }
  }
  // Checked only now, so --dump may stand before or after --run-seconds.
  if (!c.dumpFile.empty() && !c.runSeconds) {
    error = "--dump needs --run-seconds";
    return std::nullopt;
  }
  return c;
}
