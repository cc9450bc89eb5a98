/*
 * Tests the two local analytics sinks, which write one JSON record per line to files under a data
 * directory. ReportEvent stamps an event with time and sequence number and buffers it;
 * SendBufferedEvents appends the buffer to the events file and keeps whatever could not be
 * written. Progression records go to a file of their own with no separate send. Most tests number
 * their events, make the disk or folder fail in some way, and then compare the numbers that
 * arrived. A fixed clock makes whole lines comparable as text.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <variant>

#include "platform/core/Log.h"
#include "platform/sdk/LocalEventAnalytics.h"
#include "platform/sdk/LocalProgressionAnalytics.h"
#include "platform/storage/FaultyFileSystem.h"
#include "sdk/SdkTestSupport.h"
#include "support/AllocationCounter.h"

namespace {

using OrderedJson = nlohmann::ordered_json;

const char* kEvents = "analytics/events.jsonl";

// Relies on ordered_json, which keeps keys in the order of the text; plain nlohmann::json would
// sort them and hide a wrong order.
std::vector<std::string> KeysOf(const OrderedJson& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Gives each test its own empty directory and a clock that stands still until the test moves it.
// Log output is muted for the length of a test, but a LogCapture still receives the lines.
class EventSinkTest : public ::testing::Test {
 protected:
  EventSinkTest() { Log::SetMuted(true); }
  ~EventSinkTest() override { Log::SetMuted(false); }

  /// An event whose seq can be told from its parameter.
  static AnalyticsParams Numbered(int n) { return AnalyticsParams().Add("n", n); }
  // Reads only the current events file, not rotated ones, and expects params.n in each line. A
  // journal note has no such member and would make get<int> throw.
  std::vector<int> WrittenNumbers() const {
    std::vector<int> out;
    for (const std::string& line : dir.Lines(kEvents))
      out.push_back(OrderedJson::parse(line)["params"]["n"].get<int>());
    return out;
  }

  ScratchDirectory dir;
  FixedClock clock{May1st()};
};

}  // namespace

TEST_F(EventSinkTest, OneLinePerEventWithParametersInOrderAndTypesKept) {
  LocalEventAnalytics sink(dir.path, "5e5510fe00000001", clock.Function());
  AnalyticsParams start;
  start.Add("level_number", 3).Add("level_name", "level 4").Add("level_random", false).Add("level_diff", "");
  start.Add("level_loop", -1).Add("a_quote", "say \"hi\"\n");
  sink.ReportEvent("level_start", start);
  // Both events are sent together later, yet their times differ by 1.5 s: 00.250 becomes 01.750.
  // The time is therefore taken at the report, not at the send.
  clock.now += std::chrono::milliseconds(1500);
  sink.ReportEvent("skin_unlock", AnalyticsParams());
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf(kEvents))) << "nothing is written before the send";

  sink.SendBufferedEvents();
  std::vector<std::string> lines = dir.Lines(kEvents);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(
      lines[0],
      R"({"time":"2024-05-01T09:30:00.250Z","session":"5e5510fe00000001","seq":1,"event":"level_start",)"
      R"("params":{"level_number":3,"level_name":"level 4","level_random":false,"level_diff":"",)"
      R"("level_loop":-1,"a_quote":"say \"hi\"\n"}})");
  EXPECT_EQ(
      lines[1],
      R"({"time":"2024-05-01T09:30:01.750Z","session":"5e5510fe00000001","seq":2,"event":"skin_unlock",)"
      R"("params":{}})");

  // A second send appends; nothing is written twice.
  sink.ReportEvent("level_finish", AnalyticsParams().Add("result", "win"));
  sink.SendBufferedEvents();
  sink.SendBufferedEvents();
  lines = dir.Lines(kEvents);
  ASSERT_EQ(lines.size(), 3u);
  // Sequence numbers run on from one send to the next.
  EXPECT_EQ(OrderedJson::parse(lines[2])["seq"], 3);
}

TEST_F(EventSinkTest, ParameterMapKeepsFirstPlaceOfARepeatedKeyAndEveryLineStaysJson) {
  LocalEventAnalytics sink(dir.path, "s", clock.Function());
  AnalyticsParams p;
  // The second "b" replaces the value 1 with true but stays in first place, so three keys are
  // left. The bytes in "bad" cannot occur in UTF-8.
  p.Add("b", 1).Add("a", "x").Add("b", true).Add("bad", std::string("\xff\xfe"));
  sink.ReportEvent("e", p);
  sink.SendBufferedEvents();
  OrderedJson line = OrderedJson::parse(dir.Lines(kEvents).at(0));
  EXPECT_EQ(KeysOf(line), (std::vector<std::string>{"time", "session", "seq", "event", "params"}));
  EXPECT_EQ(KeysOf(line["params"]), (std::vector<std::string>{"b", "a", "bad"}));
  EXPECT_TRUE(line["params"]["b"].is_boolean());
  EXPECT_TRUE(line["params"]["bad"].is_string());  // invalid UTF-8 replaced, the line still parses
}

TEST_F(EventSinkTest, EveryKindOfTextIsWrittenAsNlohmannWritesIt) {
  // Events in play skip the json tree; whatever the text, the line must be the tree's own dump.
  static constexpr char kControls[] = "nul\0and\x01\x1f\x7f";
  // The explicit length keeps the zero byte inside kControls, where a plain C string would end
  // after "nul"; the - 1 drops the terminator. The last text is a three-byte UTF-8 character with
  // its final byte missing.
  const std::vector<std::string> texts = {
      "",           "plain",       "say \"hi\" \\ back", std::string(kControls, sizeof kControls - 1),
      "\b\f\n\r\t", "caf\xc3\xa9", "bad \xff\xfe end",   "\xe2\x82"};
  const std::string session = "se\"ss\xc3\xa9";
  LocalEventAnalytics sink(dir.path, session, clock.Function());
  std::vector<std::string> expected;
  int seq = 0;
  for (const std::string& text : texts) {
    // Eight texts in three shapes give 24 records, whose sequence numbers run straight through.
    for (int shape = 0; shape < 3; ++shape) {
      // The text as the event's name, as a key, and as a value next to numbers and flags.
      const std::string name = shape == 0 ? text : "e";
      AnalyticsParams p;
      if (shape == 1) p.Add(text, 1);
      if (shape == 2) p.Add("v", text).Add("min", INT32_MIN).Add("max", INT32_MAX).Add("no", false);
      sink.ReportEvent(name, p);
      OrderedJson record, params = OrderedJson::object();
      record["time"] = "2024-05-01T09:30:00.250Z";
      record["session"] = session;
      record["seq"] = ++seq;
      record["event"] = name;
      // A lambda cannot capture a structured binding directly in C++17, hence the named reference
      // to key. Visiting the variant keeps each value's type, so a flag is stored as a boolean and
      // not as a number.
      for (const auto& [key, value] : p)
        std::visit([&params, &key = key](const auto& v) { params[key] = v; }, value);
      record["params"] = params;
      // Compact output on one line, with valid non-ASCII text left as it is. The replace handler
      // matters because dump would otherwise throw on invalid UTF-8.
      expected.push_back(record.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
    }
  }
  sink.SendBufferedEvents();
  EXPECT_EQ(dir.Lines(kEvents), expected);
}

TEST_F(EventSinkTest, EventsReportedAndSentInPlayAllocateNothingOnceWarm) {
  LocalEventAnalytics sink(dir.path, "5e5510fe00000001", clock.Function());
  AnalyticsParams p;
  p.Add("ad_type", "banner")
      .Add("placement", "start_scene")
      .Add("level_number", 12)
      .Add("level_random", false);
  auto reportAndSend = [&] {
    sink.ReportEvent("video_ads_watch", p);
    sink.SendBufferedEvents();
  };
  // The first rounds may allocate while buffers grow to their working size and the file is set up.
  // Only the 20 rounds after the first count have to do without.
  for (int i = 0; i < 3; ++i) reportAndSend();
  const uint64_t before = AllocationCount();
  for (int i = 0; i < 20; ++i) reportAndSend();
  // Checked before the file is read back, since dir.Lines allocates too. The 23 lines are 3
  // warm-up rounds plus 20 counted ones.
  EXPECT_EQ(AllocationCount() - before, 0u);
  EXPECT_EQ(dir.Lines(kEvents).size(), 23u);
}

TEST_F(EventSinkTest, UnwritableFolderKeepsEventsForTheNextSendAndWarnsOnce) {
  // A plain file with the folder's name prevents the folder from being created, so each send
  // fails.
  dir.Write("analytics", "a file where the folder should be");
  LocalEventAnalytics sink(dir.path, "s", clock.Function());
  LogCapture log;
  for (int i = 1; i <= 3; ++i) {
    sink.ReportEvent("e", Numbered(i));
    sink.SendBufferedEvents();
  }
  EXPECT_EQ(sink.Buffered(), 3u);
  int warnings = 0;
  for (const LogLine& l : log.Lines()) warnings += l.level == LogLevel::Warning ? 1 : 0;
  // Three sends failed, but a lasting problem must not fill the log.
  EXPECT_EQ(warnings, 1);

  // With the name free again, the next send creates the folder and writes the three waiting events
  // ahead of the fourth.
  std::filesystem::remove(dir.PathOf("analytics"));
  sink.ReportEvent("e", Numbered(4));
  sink.SendBufferedEvents();
  EXPECT_EQ(sink.Buffered(), 0u);
  EXPECT_EQ(WrittenNumbers(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(EventSinkTest, DiskFullMidWriteLeavesNoTornLineAndRetriesWholeEvents) {
  FaultyFileSystem faulty;
  LocalEventAnalytics sink(dir.path, "s", clock.Function(), faulty);
  // One good record first, so the failed write hits a file that already has content to preserve.
  sink.ReportEvent("e", Numbered(1));
  sink.SendBufferedEvents();
  faulty.FailNth(1, ENOSPC);  // the next write stores half its text, then fails
  sink.ReportEvent("e", Numbered(2));
  sink.ReportEvent("e", Numbered(3));
  sink.SendBufferedEvents();
  ASSERT_TRUE(faulty.Fired());
  EXPECT_EQ(faulty.FailedOperation(), "write");
  // Half of the text had reached the file, so the sink must have cut it back to the end of record
  // 1. Events 2 and 3 go back to waiting as a whole, and the retry cannot write any part twice.
  EXPECT_EQ(WrittenNumbers(), (std::vector<int>{1}));
  EXPECT_EQ(sink.Buffered(), 2u);
  sink.SendBufferedEvents();
  EXPECT_EQ(WrittenNumbers(), (std::vector<int>{1, 2, 3}));
}

TEST_F(EventSinkTest, BufferHoldsAThousandEventsDroppingTheOldestWithACountedWarning) {
  // Blocks the folder as above, so that nothing leaves the buffer while 1005 events arrive.
  dir.Write("analytics", "");
  LocalEventAnalytics sink(dir.path, "s", clock.Function());
  LogCapture log;
  for (int i = 1; i <= 1005; ++i) {
    sink.ReportEvent("e", Numbered(i));
    sink.SendBufferedEvents();
  }
  EXPECT_EQ(sink.Buffered(), 1000u);
  // 1005 reported less 1000 held leaves 5 dropped, which are numbers 1 to 5.
  EXPECT_EQ(sink.Dropped(), 5u);
  EXPECT_TRUE(log.Contains("oldest are dropped"));

  std::filesystem::remove(dir.PathOf("analytics"));
  sink.SendBufferedEvents();
  // The total is logged once writing works again.
  EXPECT_TRUE(log.Contains("5 records were dropped"));
  std::vector<int> written = WrittenNumbers();
  ASSERT_EQ(written.size(), 1000u);
  EXPECT_EQ(written.front(), 6);
  EXPECT_EQ(written.back(), 1005);
  OrderedJson first = OrderedJson::parse(dir.Lines(kEvents).front());
  // The number is given at the report, so dropped events leave a visible hole before the first
  // line.
  EXPECT_EQ(first["seq"], 6) << "sequence numbers show the gap";
}

// A filling disk: progress must still be saved, so analytics stop short of the last free space.
TEST_F(EventSinkTest, BelowTheFreeSpaceReserveNothingIsWrittenAndTheBufferWaits) {
  FaultyFileSystem faulty;
  // One byte under the reserve is enough to hold back writing; exactly the reserve, set further
  // down, is enough to allow it.
  faulty.freeBytes = AnalyticsLimits{}.reserveBytes - 1;
  LocalEventAnalytics sink(dir.path, "s", clock.Function(), faulty);
  LogCapture log;
  for (int i = 1; i <= 3; ++i) {
    sink.ReportEvent("e", Numbered(i));
    sink.SendBufferedEvents();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf(kEvents)));
  EXPECT_EQ(sink.Buffered(), 3u);
  EXPECT_TRUE(log.Contains("records wait in memory so that progress can still be saved"));

  faulty.freeBytes = AnalyticsLimits{}.reserveBytes;
  sink.SendBufferedEvents();
  EXPECT_EQ(WrittenNumbers(), (std::vector<int>{1, 2, 3}));
}

TEST_F(EventSinkTest, RunningOutOfSpaceStopsTheWritesUntilThereIsRoomAgain) {
  FaultyFileSystem faulty;
  LocalEventAnalytics sink(dir.path, "s", clock.Function(), faulty);
  sink.ReportEvent("e", Numbered(1));
  sink.SendBufferedEvents();
  faulty.FailNth(1, ENOSPC);
  sink.ReportEvent("e", Numbered(2));
  sink.SendBufferedEvents();
  ASSERT_TRUE(faulty.Fired());
  faulty.freeBytes = 0;  // what a device that just said ENOSPC reports
  // Taken after the failed write, so any further attempt would raise the count.
  const int attempted = faulty.Counted();
  for (int i = 3; i <= 5; ++i) {
    sink.ReportEvent("e", Numbered(i));
    sink.SendBufferedEvents();
  }
  EXPECT_EQ(faulty.Counted(), attempted) << "no write is tried while the device is full";
  // Event 2 from the failed send and events 3 to 5.
  EXPECT_EQ(sink.Buffered(), 4u);
  // Removes the pretended figure, after which the next send may write again.
  faulty.freeBytes.reset();
  sink.SendBufferedEvents();
  EXPECT_EQ(WrittenNumbers(), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(EventSinkTest, FilesRotateAtTheirSizeAndTheOldestSegmentIsDroppedWithACount) {
  AnalyticsLimits limits;
  // A record here takes close to 90 bytes, so about 11 fit in one file. The 100 events need some
  // 8900 bytes, far more than three files of 1000 can hold, so old segments have to go.
  limits.segmentBytes = 1000;
  limits.segments = 3;
  LocalEventAnalytics sink(dir.path, "s", clock.Function(), FileSystem::Real(), limits);
  LogCapture log;
  for (int i = 1; i <= 100; ++i) {
    sink.ReportEvent("e", Numbered(i));
    sink.SendBufferedEvents();
  }
  for (const char* name :
       {"analytics/events.jsonl", "analytics/events.jsonl.1", "analytics/events.jsonl.2"}) {
    ASSERT_TRUE(std::filesystem::exists(dir.PathOf(name))) << name;
    EXPECT_LE(std::filesystem::file_size(dir.PathOf(name)), 1000u) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("analytics/events.jsonl.3")));
  EXPECT_TRUE(log.Contains("dropped the oldest segment"));
  // Every kept segment holds whole records; the newest notes how many records its rotation dropped.
  int notes = 0;
  std::vector<int> kept;
  // Goes from the oldest segment to the current file, so the numbers must come out rising.
  for (const char* name : {"analytics/events.jsonl.2", "analytics/events.jsonl.1", "analytics/events.jsonl"})
    for (const std::string& line : dir.Lines(name)) {
      OrderedJson j = OrderedJson::parse(line);
      // Notes stand between the events and have no params, so they are sorted out before n is
      // read.
      if (j.contains("journal")) {
        EXPECT_EQ(j["journal"], "dropped");
        EXPECT_GT(j["records"].get<int>(), 0);
        ++notes;
      } else {
        kept.push_back(j["params"]["n"].get<int>());
      }
    }
  EXPECT_GE(notes, 1);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back(), 100);
  // Together with the last number being 100, this shows that events were lost only at the old end.
  for (size_t i = 1; i < kept.size(); ++i)
    EXPECT_EQ(kept[i], kept[i - 1] + 1) << "no gap inside what is kept";
}

TEST_F(EventSinkTest, ATornLastLineOfAnEarlierRunIsCutBackAndNoted) {
  const std::string whole = R"({"time":"t","session":"old","seq":1,"event":"e","params":{"n":0}})";
  const std::string torn = R"({"time":"t","session":"old","seq":2,"ev)";
  // No line break follows the torn part, as when a run stops in the middle of a write.
  dir.Write(kEvents, whole + "\n" + torn);
  LocalEventAnalytics sink(dir.path, "s", clock.Function());
  sink.ReportEvent("e", Numbered(1));
  sink.SendBufferedEvents();
  std::vector<std::string> lines = dir.Lines(kEvents);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], whole);
  OrderedJson note = OrderedJson::parse(lines[1]);
  EXPECT_EQ(note["journal"], "cut");
  // The note records how many bytes were removed, here the full length of the torn text. It takes
  // the torn line's place, between the old record and the new one.
  EXPECT_EQ(note["bytes"], torn.size());
  EXPECT_EQ(OrderedJson::parse(lines[2])["params"]["n"], 1) << "the first record of the run is whole";
}

TEST_F(EventSinkTest, FilesAndTheirFolderArePrivateToTheUser) {
  dir.Write(kEvents, "");  // as an earlier version left it, readable by everyone
  std::filesystem::permissions(dir.PathOf(kEvents), std::filesystem::perms(0644));
  std::filesystem::remove(dir.PathOf(kEvents));
  std::filesystem::remove(dir.PathOf("analytics"));
  // File and folder have both been removed by now, so the modes checked next are the ones the sink
  // gives when it creates them: 0700 for the folder and 0600 for the file.
  LocalEventAnalytics sink(dir.path, "s", clock.Function());
  sink.ReportEvent("e", Numbered(1));
  sink.SendBufferedEvents();
  using std::filesystem::perms;
  EXPECT_EQ(std::filesystem::status(dir.PathOf("analytics")).permissions() & perms::all, perms::owner_all);
  EXPECT_EQ(std::filesystem::status(dir.PathOf(kEvents)).permissions() & perms::all,
            perms::owner_read | perms::owner_write);

  // The other situation: this file already exists and is readable by others, and the sink has to
  // narrow its mode to 0600.
  dir.Write("analytics/progression.jsonl", "");
  std::filesystem::permissions(dir.PathOf("analytics/progression.jsonl"), perms(0644));
  LocalProgressionAnalytics progression(dir.path, "s", clock.Function());
  progression.ReportProgression(ProgressionStatus::Start, "level 1");
  EXPECT_EQ(std::filesystem::status(dir.PathOf("analytics/progression.jsonl")).permissions() & perms::all,
            perms::owner_read | perms::owner_write);
}

TEST_F(EventSinkTest, WithoutDataDirectoryEventsStayBuffered) {
  // An empty directory means there is nowhere to write, so a send leaves the event in the buffer.
  LocalEventAnalytics sink("", "s", clock.Function());
  sink.ReportEvent("e", Numbered(1));
  sink.SendBufferedEvents();
  EXPECT_EQ(sink.Buffered(), 1u);
}

TEST_F(EventSinkTest, ProgressionLinesCarryStatusAndName) {
  LocalProgressionAnalytics progression(dir.path, "s", clock.Function());
  progression.Initialize();
  progression.Initialize();
  // Calls are counted, not merged, so a repeated Initialize can be noticed.
  EXPECT_EQ(progression.InitializeCalls(), 2);
  progression.ReportProgression(ProgressionStatus::Start, "level 1");
  progression.ReportProgression(ProgressionStatus::Complete, "level 1");
  progression.ReportProgression(ProgressionStatus::Fail, "level 2");
  std::vector<std::string> lines = dir.Lines("analytics/progression.jsonl");
  // Three lines exist although no send was called: each report is written straight away.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            R"({"time":"2024-05-01T09:30:00.250Z","session":"s","seq":1,"status":"start","name":"level 1"})");
  EXPECT_EQ(OrderedJson::parse(lines[1])["status"], "complete");
  EXPECT_EQ(OrderedJson::parse(lines[2])["status"], "fail");
  // Progression reports must not create or touch the events file.
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf(kEvents)));
}

TEST(AnalyticsJournal, FormatsUtcTimesWithMilliseconds) {
  using std::chrono::milliseconds;
  using std::chrono::system_clock;
  struct Case {
    long long ms;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1714555800250LL, "2024-05-01T09:30:00.250Z"},
      {951782400999LL, "2000-02-29T00:00:00.999Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
  };
  // The value -1 checks rounding before 1970: it has to go down to the previous second with 999
  // ms, where rounding towards zero would give second 0 and a negative remainder. The case in 2000
  // checks the leap day of a century year.
  for (const Case& c : cases)
    EXPECT_EQ(AnalyticsJournal::FormatUtc(system_clock::time_point(milliseconds(c.ms))), c.text);
  EXPECT_EQ(AnalyticsJournal::NewSessionId().size(), 16u);
  // A new id differs from call to call, while the id of the run stays the same for as long as the
  // process lives.
  EXPECT_NE(AnalyticsJournal::NewSessionId(), AnalyticsJournal::NewSessionId());
  EXPECT_EQ(AnalyticsJournal::RunSessionId(), AnalyticsJournal::RunSessionId());
}

// The inner block ends the sink's life while it is still the registered instance. Its destructor
// has to reset the pointer, or later callers would reach a destroyed object.
TEST(EventAnalytics, InstanceClearsItselfWhenDestroyed) {
  {
    LocalEventAnalytics sink("");
    EventAnalytics::SetInstance(&sink);
    EXPECT_EQ(EventAnalytics::Instance(), &sink);
  }
  EXPECT_EQ(EventAnalytics::Instance(), nullptr);
}
