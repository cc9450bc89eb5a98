// The sweep's pieces in-process: statistics, options, the record file, the chart writer, merging.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/sweep/RecordFile.h"
#include "app/sweep/SvgChart.h"
#include "app/sweep/SweepCommand.h"
#include "app/sweep/SweepManifest.h"
#include "app/sweep/SweepOptions.h"
#include "app/sweep/SweepReport.h"
#include "app/sweep/SweepStats.h"
#include "app/sweep/SweepSummary.h"
#include "app/sweep/WorkerCommand.h"
#include "support/ReadText.h"

namespace {
// Deletes what an earlier run left under the name: Append adds to the end of a record file, so old
// records would change the counts.
std::string FreshDir(const std::string& name) {
  std::string dir = ::testing::TempDir() + "/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Builds a finished level with fixed scores, leaving the tests to vary the rest. The place doubles
// as the level number, and a result other than "win" leaves the winner empty.
SweepRecord Level(std::uint64_t seed, int place, int landmark, const std::string& result, double seconds) {
  SweepRecord r;
  r.seed = seed;
  r.place = place;
  r.level = place;
  r.templateIndex = landmark;
  r.result = result;
  r.winner = result == "win" ? std::optional<int>(0) : std::nullopt;
  r.rounds = 3;
  r.seconds = seconds;
  r.delivered = {50, 20, 10, 5};
  r.dropouts = {3, 2, 1};
  // The last round ends two seconds before the level: 150 s gives 60, 110 and 148. The report's
  // median check counts on this.
  r.roundEnds = {60, 110, seconds - 2};
  r.roundDelivered = {{25, 10, 5, 5}, {40, 15, 10, 5}, {50, 20, 10, 5}};
  r.colours = {"#266bf2", "#e6332e", "#2ec74d", "#facc1f"};
  r.knockDowns = {1, 2, 0, 3};
  r.ended = true;
  r.wallSeconds = 0.5;
  return r;
}
}  // namespace

TEST(SweepStats, PercentilesInterpolateAndWilsonMatchesKnownIntervals) {
  EXPECT_EQ(SweepStats::Median({}), 0);
  EXPECT_EQ(SweepStats::Median({7}), 7);
  EXPECT_DOUBLE_EQ(SweepStats::Median({4, 1, 3, 2}), 2.5);
  // Rank 0.95 * (5 - 1) = 3.8 lies between the fourth and fifth values, giving 40 + 0.8 * 10 = 48.
  EXPECT_DOUBLE_EQ(SweepStats::Percentile({10, 20, 30, 40, 50}, 95), 48);
  EXPECT_DOUBLE_EQ(SweepStats::Percentile({10, 20}, 150), 20);  // clamped to the largest

  struct Case {
    long wins, trials;
    double low, high;
  } cases[] = {
      {5, 10, 0.2366, 0.7634}, {0, 10, 0.0, 0.2775}, {10, 10, 0.7225, 1.0}, {81, 263, 0.2553, 0.3662}};
  // These are 95% bounds, z = 1.96. No wins in 10 still gives an upper bound of 3.84 / 13.84 =
  // 0.2775, and 10 of 10 mirrors it. The tolerance covers the table's rounding to four places.
  for (const Case& c : cases) {
    SweepStats::Interval ci = SweepStats::Wilson(c.wins, c.trials);
    EXPECT_NEAR(ci.low, c.low, 5e-4) << c.wins << "/" << c.trials;
    EXPECT_NEAR(ci.high, c.high, 5e-4) << c.wins << "/" << c.trials;
  }
  // No trials say nothing about the rate, so the whole range comes back instead of a division by
  // zero.
  SweepStats::Interval none = SweepStats::Wilson(0, 0);
  EXPECT_EQ(none.low, 0);
  EXPECT_EQ(none.high, 1);
}

TEST(SweepOptions, ParsesRangesShardsAndRejectsBadValues) {
  std::string error;
  auto o = SweepOptions::Parse({"--seeds", "1-10", "--shard", "2/3", "--levels", "2", "--out", "d"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->Seeds(), (std::vector<std::uint64_t>{2, 5, 8}));
  // Covers has to agree with Seeds outside the range too: 11 would be the next step after 8, but
  // the range stops at 10.
  for (std::uint64_t seed = 0; seed <= 12; ++seed)
    EXPECT_EQ(o->Covers(seed), seed == 2 || seed == 5 || seed == 8) << seed;
  EXPECT_EQ(o->levels, 2);
  EXPECT_EQ(o->maxSeconds, 900);
  // The shards of a range cover it exactly once.
  std::vector<std::uint64_t> all;
  for (int i = 1; i <= 4; ++i) {
    auto s =
        SweepOptions::Parse({"--seeds", "3-12", "--shard", std::to_string(i) + "/4", "--out", "d"}, error);
    ASSERT_TRUE(s);
    for (auto seed : s->Seeds()) all.push_back(seed);
  }
  // Once sorted, a seed held by two shards or by none shows up as a difference from the range.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::uint64_t>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // A shard past the end of a short range has no seeds; a range at the top of the seed space ends.
  EXPECT_TRUE(SweepOptions::Parse({"--seeds", "5", "--shard", "3/3", "--out", "d"}, error)->Seeds().empty());
  EXPECT_EQ(SweepOptions::Parse({"--seeds", "9223372036854775806-9223372036854775807", "--out", "d"}, error)
                ->Seeds()
                .size(),
            2u);
  // A template range cycles by seed, so consecutive seeds share the landmarks out evenly.
  auto t = SweepOptions::Parse({"--seeds", "1-8", "--template", "0-3", "--out", "d"}, error);
  ASSERT_TRUE(t) << error;
  std::vector<int> templates;
  for (auto seed : t->Seeds()) templates.push_back(t->TemplateFor(seed));
  // The landmark is the range's first plus the seed modulo the range's length: seed 4 in 0-3 gives
  // 4 % 4 = 0.
  EXPECT_EQ(templates, (std::vector<int>{1, 2, 3, 0, 1, 2, 3, 0}));
  EXPECT_EQ(SweepOptions::Parse({"--seeds", "1-3", "--template", "2", "--out", "d"}, error)->TemplateFor(3),
            2);
  // No --template was given to o, so no landmark is pinned.
  EXPECT_EQ(o->TemplateFor(3), -1);

  // Each list breaks one rule, such as a shard number above the shard count or an option without
  // its value. The range 0-18446744073709551615 holds 2^64 seeds, one more than a 64-bit count can
  // express.
  const std::vector<std::vector<std::string>> bad = {
      {"--seeds", "5-1", "--out", "d"},
      {"--seeds", "1-x", "--out", "d"},
      {"--seeds", "1-3"},
      {"--seeds", "1-3", "--out", "d", "--jobs", "0"},
      {"--seeds", "1-3", "--out", "d", "--shard", "4/3"},
      {"--seeds", "1-3", "--out", "d", "--max-seconds", "nan"},
      {"--seeds", "1-3", "--out", "d", "--max-seconds", "0"},
      {"--seeds", "1-3", "--out", "d", "--levels"},
      {"--seeds", "0-18446744073709551615", "--out", "d"},
      {"--merge", "--out", "d"},
      {"--merge", "a", "--seeds", "1-2", "--out", "d"},
      {"--seeds", "1-2", "--out", "d", "--colour", "red"},
      {"--seeds", "1-2", "--out", "d", "--template", "3-1"},
      {"--seeds", "1-2", "--out", "d", "--template", "-1"},
  };
  for (const auto& args : bad) {
    // Cleared first so that the message of the case before cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(SweepOptions::Parse(args, error)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_FALSE(error.empty());
  }
}

TEST(SweepRecordFile, ATornLastLineIsCutAndAppendsStayWholeLines) {
  const std::string dir = FreshDir("records");
  const std::string path = dir + "/levels.jsonl";
  {
    std::ofstream out(path);
    // A whole record, a whole line that is no record, and the first 40 characters of a record
    // without a newline, as a killed writer leaves it.
    out << Level(2, 1, 0, "win", 100).ToLine() << "\n"
        << "not a record\n"
        << Level(1, 1, 0, "lose", 90).ToLine().substr(0, 40);
  }
  RecordFile file(path);
  int skipped = 0;
  std::string error;
  std::vector<SweepRecord> records = file.Read(true, skipped, error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_EQ(records.size(), 1u);
  // The line that is no record counts as skipped; the torn tail does not.
  EXPECT_EQ(skipped, 1);
  EXPECT_TRUE(records[0].SameOutcome(Level(2, 1, 0, "win", 100)));
  // Left in place, the torn tail would run together with the first appended record, and the next
  // read would find two records, not three.
  ASSERT_TRUE(file.Append({Level(1, 1, 0, "lose", 90), Level(1, 2, 1, "win", 80)}, error)) << error;
  records = file.Read(false, skipped, error);
  ASSERT_EQ(records.size(), 3u);
  // Rewritten in seed and place order.
  ASSERT_TRUE(file.Rewrite(records, error)) << error;
  records = file.Read(false, skipped, error);
  ASSERT_EQ(records.size(), 3u);
  // The file held seed 2 ahead of both places of seed 1, so reading seed 1 first shows that
  // Rewrite sorts.
  EXPECT_EQ(records[0].seed, 1u);
  EXPECT_EQ(records[1].place, 2);
  EXPECT_EQ(records[2].seed, 2u);
  EXPECT_EQ(ReadText(path).back(), '\n');
}

TEST(SweepRecord, CrashRecordsKeepTheirStatusAndOddBytesStayValidJson) {
  SweepRecord crash;
  crash.seed = 9;
  crash.place = 2;
  crash.crashed = true;
  crash.exitStatus = "signal 6 (Aborted)";
  // JSON text is UTF-8, where the byte 0xff never occurs. The space after the escape matters:
  // without it the b of "broke" would be read as another hex digit.
  crash.stderrTail = {"brickyard: something \xff broke"};
  crash.command = "brickyard --seed 9";
  auto back = SweepRecord::FromLine(crash.ToLine());
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->crashed);
  EXPECT_EQ(back->exitStatus, crash.exitStatus);
  EXPECT_EQ(back->place, 2);
  ASSERT_EQ(back->stderrTail.size(), 1u);
  // Valid JSON can be refused too: an array, a negative seed, a place of 0 where places count from
  // 1, or text in a number's field.
  for (const char* line :
       {"", "[]", "{\"seed\":-1}", "{\"seed\":1,\"place\":0}", "{\"seed\":1,\"rounds\":\"x\"}"})
    EXPECT_FALSE(SweepRecord::FromLine(line)) << line;
}

TEST(SweepCommandLines, ReproducingCommandsQuoteWhatTheShellWouldSplit) {
  struct Case {
    const char* word;
    const char* quoted;
  } cases[] = {{"/usr/bin/brickyard", "/usr/bin/brickyard"},
               {"my scene.json", "'my scene.json'"},
               {"it's", "'it'\\''s'"},
               {"", "''"},
               {"$(rm -rf x)", "'$(rm -rf x)'"}};
  // A quote within the word closes the quoting, adds an escaped quote and opens it again. An empty
  // word needs '' or it would vanish from the command.
  for (const Case& c : cases) EXPECT_EQ(WorkerCommand::ShellQuote(c.word), c.quoted);
  SweepOptions o;
  o.scene = "/levels/a b.json";
  o.maxSeconds = 12.5;
  WorkerCommand command(o, "/opt/brick yard");
  // The place becomes the number of levels to play, so the run passes through level 1 to reach
  // level 2. The mktemp part stays in double quotes for the shell to expand, which gives each
  // replay an empty data folder.
  EXPECT_EQ(command.Reproduce(7, 2),
            "'/opt/brick yard' --headless --autoplay --levels 2 --seed 7 --max-seconds 12.5 "
            "--data-dir \"$(mktemp -d)\" --scene '/levels/a b.json'");
  o.firstTemplate = 1;
  o.lastTemplate = 3;
  // Seed 4 in the range 1-3 gives 1 + 4 % 3 = 2, so the command names that one landmark and not
  // the range.
  EXPECT_EQ(WorkerCommand(o, "b").Reproduce(4, 1),
            "b --headless --autoplay --levels 1 --seed 4 --max-seconds 12.5 --data-dir \"$(mktemp -d)\" "
            "--scene '/levels/a b.json' --template 2");
}

TEST(SvgChart, TicksAreRoundAndTextIsEscaped) {
  EXPECT_EQ(SvgChart::Ticks(0, 100, 5), (std::vector<double>{0, 20, 40, 60, 80, 100}));
  // The raw step 7 / 3 = 2.33 goes up to 2.5, and the ticks run on to 7.5 to enclose the 7.
  EXPECT_EQ(SvgChart::Ticks(0, 7, 3), (std::vector<double>{0, 2.5, 5, 7.5}));
  EXPECT_TRUE(SvgChart::Ticks(5, 5, 3).empty());
  SvgChart chart("Time <per> \"landmark\" & more", "time [s]", "levels");
  chart.SetXRange(0, 10);
  chart.SetYRange(0, 3);
  chart.Bar(0, 1, 0, 2, "#123456", "0-1 s: 2 levels");
  const std::string svg = chart.Render();
  EXPECT_NE(svg.find("Time &lt;per&gt; &quot;landmark&quot; &amp; more"), std::string::npos);
  EXPECT_EQ(svg.find("<per>"), std::string::npos);
  EXPECT_NE(svg.find("time [s]"), std::string::npos);
  EXPECT_NE(svg.find("<title>0-1 s: 2 levels</title>"), std::string::npos);
}

TEST(SweepReport, EveryChartHasATitleAxesAndNoOutsideResources) {
  std::vector<SweepRecord> records = {Level(1, 1, 0, "win", 150), Level(2, 1, 0, "lose", 200),
                                      Level(3, 1, 1, "win", 240)};
  // A stalled level has no result or winner, yet counts among the four levels. Its command carries
  // <&> to show that text from the records is escaped.
  SweepRecord stall = Level(4, 1, 1, "", 0);
  stall.ended = false;
  stall.stalled = true;
  stall.command = "brickyard --seed 4 <&>";
  records.push_back(stall);
  SweepManifest manifest;
  const SweepSummary summary = SweepSummary::Of(records, 2.0);
  EXPECT_EQ(summary.levels, 4);
  EXPECT_EQ(summary.wins, 2);
  EXPECT_EQ(summary.stalls, 1);
  const std::string html = SweepReport::Html(records, summary, manifest);
  size_t charts = 0;
  // Cuts out one chart at a time, so a title or axis label in one cannot stand in for one lacking
  // in another.
  for (size_t at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at + 1)) {
    const std::string svg = html.substr(at, html.find("</svg>", at) - at);
    EXPECT_NE(svg.find("font-weight=\"bold\""), std::string::npos);  // the title line
    EXPECT_NE(svg.find("rotate(-90)"), std::string::npos);           // the y axis label
    ++charts;
  }
  // Two landmarks' histograms, round lengths, win rates, drop-out order, deliveries, two knock-down charts.
  EXPECT_EQ(charts, 8u);
  // Round 3 runs from round 2's end (110 s) to its own (148 s and 198 s): the median of 38 and 88.
  EXPECT_NE(html.find("landmark 0, round 3: median 63.0 s over 2 levels"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("src="), std::string::npos);
  EXPECT_NE(html.find("brickyard --seed 4 &lt;&amp;&gt;"), std::string::npos);
}

TEST(SweepMerge, JoinsShardFoldersInSeedOrderAndRefusesMixedSweeps) {
  const std::string a = FreshDir("shard-a"), b = FreshDir("shard-b"), c = FreshDir("shard-c"),
                    out = FreshDir("merged");
  std::string error;
  SweepManifest m;
  m.seeds = "1-4 shard 1/2";
  m.wallSeconds = 10;
  m.levelsRun = 2;
  ASSERT_TRUE(m.Save(a, error));
  m.seeds = "1-4 shard 2/2";
  ASSERT_TRUE(m.Save(b, error));
  // Seed 1 is in both folders with different results, and both files are out of seed order, so the
  // merge must drop a duplicate as well as sort.
  RecordFile(a + "/levels.jsonl").Append({Level(3, 1, 0, "win", 100), Level(1, 1, 0, "lose", 90)}, error);
  RecordFile(b + "/levels.jsonl")
      .Append({Level(2, 1, 1, "win", 120), Level(4, 1, 0, "win", 130), Level(1, 1, 0, "win", 1)}, error);
  SweepOptions options;
  options.merge = {a, b};
  options.out = out;
  ASSERT_EQ(SweepCommand(options).Merge(), 0);
  int skipped = 0;
  std::vector<SweepRecord> merged = RecordFile(out + "/levels.jsonl").Read(false, skipped, error);
  ASSERT_EQ(merged.size(), 4u);
  for (size_t i = 0; i < merged.size(); ++i) EXPECT_EQ(merged[i].seed, i + 1);
  EXPECT_EQ(merged[0].result, "lose");  // seed 1 from the first folder named
  // Each shard ran 2 levels in 10 s. They count as running side by side, hence 0.40; laying their
  // times end to end would give 4 / 20 = 0.20.
  EXPECT_NE(ReadText(out + "/summary.txt").find("levels per second  0.40"), std::string::npos);
  EXPECT_NE(ReadText(out + "/report.html").find("<svg"), std::string::npos);

  // The manifest saved in c is that of b with another levels value, the setting that tells the two
  // sweeps apart.
  m.levels = 3;
  ASSERT_TRUE(m.Save(c, error));
  options.merge = {a, c};
  EXPECT_EQ(SweepCommand(options).Merge(), 2);
}
