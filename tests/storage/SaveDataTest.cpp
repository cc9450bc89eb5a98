// The key-value store in the "SaveData" entry: stored text, order, restarts, unreadable entries
// and refused writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "game/persistence/Data_LoaderController.h"
#include "platform/core/Log.h"
#include "platform/storage/JsonRecord.h"
#include "storage/StoreSession.h"
#include "storage/TestDirectory.h"

namespace {
using D = Data_LoaderController;

// Checks the key-value store that Data_LoaderController keeps in a single preference entry, by
// comparing the exact entry text and the getters' answers. The entry is a JSON object whose string
// members s, i and f hold the strings, integers and floats, as key&value pairs joined by '|'. Most
// cases are table rows: a shared test body starts a session, lets the row write or plants its
// text, and runs the row's lambda to check the result. The D functions are static and act on
// shared state, so the lambdas need no object but rely on the session having been started first.
constexpr const char* kEmpty = R"({"s":"","i":"","f":""})";

// Compares floats by representation, since == treats -0.0f and 0.0f as equal although their bits
// are 0x80000000 and 0. Copying with memcpy avoids the undefined behaviour of reading a float
// through an integer pointer.
std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

class SaveDataTest : public ::testing::Test {
 protected:
  void SetUp() override { session.Start(); }

  // Declared before session, which is built from it; members are destroyed in reverse order, so
  // the session ends while the directory still exists.
  TestDirectory dir;
  StoreSession session{dir};
};

TEST_F(SaveDataTest, FirstStartWritesTheEmptyStoreToDisk) {
  // Entry gives the text held by the open store and SaveDataOnDisk the text in the file. Both must
  // show the empty form although nothing has been set yet.
  EXPECT_EQ(session.Entry(), kEmpty);
  EXPECT_EQ(dir.SaveDataOnDisk(), kEmpty);
  EXPECT_FALSE(D::HasKey("level"));
  EXPECT_EQ(D::GetInt("level"), 0);
  EXPECT_EQ(D::GetFloat("level"), 0.0f);
  EXPECT_EQ(D::GetString("level"), "");
  EXPECT_FALSE(D::GetBool("level"));
}

// Each case writes on a fresh store, checks the entry, restarts the game, checks the entry on disk is
// the same text and what the getters read back.
struct Example {
  const char* name;
  std::function<void()> write;
  // The whole entry is compared, so the order of the pairs and the number format are part of what
  // a row fixes.
  const char* entry;
  // Runs after the text on disk has been compared, so a row may write again here without upsetting
  // that check.
  std::function<void()> afterRestart;
};
void PrintTo(const Example& c, std::ostream* os) {
  *os << c.name;
}

const Example kExamples[] = {
    {"IntAndString",
     [] {
       D::SetInt("level", 3);
       D::SetString("mode", "easy");
     },
     R"({"s":"mode&easy","i":"level&3","f":""})",
     [] {
       EXPECT_EQ(D::GetInt("level"), 3);
       EXPECT_EQ(D::GetString("mode"), "easy");
     }},
    {"OverwriteKeepsThePairInPlace",
     [] {
       D::SetInt("level", 1);
       EXPECT_EQ(D::GetInt("level"), 1);
       D::SetInt("level", 2);
     },
     R"({"s":"","i":"level&2","f":""})", [] { EXPECT_EQ(D::GetInt("level"), 2); }},
    {"FirstLevelStarted",
     [] {
       // A missing key reads as 0, so the first start stores 0 + 1 = 1 without a separate case for
       // a new player.
       D::SetInt("levelCount", D::GetInt("levelCount") + 1);
       if (!D::HasKey("level")) D::SetInt("level", 1);
     },
     R"({"s":"","i":"levelCount&1|level&1","f":""})", [] { EXPECT_EQ(D::GetInt("levelCount"), 1); }},
    {"FirstLevelWonTwoWritesInARow",
     [] {
       D::SetInt("levelCount", 1);
       D::SetInt("level", 1);
       D::SetInt("indexBuild", 1);
       // Overwriting goes from 1 to 2 but leaves "level" in second place, ahead of "indexBuild",
       // which was added later.
       D::SetInt("level", D::GetInt("level") + 1);
     },
     R"({"s":"","i":"levelCount&1|level&2|indexBuild&1","f":""})",
     [] {
       EXPECT_EQ(D::GetInt("indexBuild"), 1);
       EXPECT_EQ(D::GetInt("level"), 2);
     }},
    {"OverwritingTheFirstOfThreeKeepsTheOrderAcrossARestart",
     [] {
       D::SetInt("a", 1);
       D::SetInt("b", 2);
       D::SetInt("c", 3);
       D::SetInt("a", 9);
     },
     R"({"s":"","i":"a&9|b&2|c&3","f":""})",
     [] {
       D::SetInt("d", 4);  // the restored maps keep their order; a new key goes last
       D::SetInt("b", 5);
       EXPECT_EQ(D::GetInt("a"), 9);
     }},
    {"Bools",
     [] {
       D::SetBool("on", true);
       D::SetBool("off", false);
       // Bools share the integer map as 1 and 0, so GetBool can meet other integers. It is true
       // for 1 alone: 2 and -1 both read as false, unlike a C++ conversion to bool.
       D::SetInt("two", 2);
       D::SetInt("minus", -1);
     },
     R"({"s":"","i":"on&1|off&0|two&2|minus&-1","f":""})",
     [] {
       EXPECT_TRUE(D::GetBool("on"));
       EXPECT_FALSE(D::GetBool("off"));
       EXPECT_FALSE(D::GetBool("two"));
       EXPECT_FALSE(D::GetBool("minus"));
       EXPECT_FALSE(D::GetBool("absent"));
     }},
    {"KeyOnlyInTheStringMap", [] { D::SetString("levelWin2", "yes"); },
     R"({"s":"levelWin2&yes","i":"","f":""})",
     [] {
       // HasKey finds a key in whichever map holds it, but a typed getter looks in its own map and
       // otherwise gives its default. A true HasKey therefore does not mean that GetInt has a
       // stored value to return.
       EXPECT_TRUE(D::HasKey("levelWin2"));
       EXPECT_EQ(D::GetInt("levelWin2"), 0);
       EXPECT_EQ(D::GetFloat("levelWin2"), 0.0f);
       EXPECT_FALSE(D::GetBool("levelWin2"));
     }},
    {"OneKeyInEachMap",
     [] {
       // The maps are independent: the same key holds three values at once, and setting one leaves
       // the other two alone.
       D::SetInt("k", 7);
       D::SetFloat("k", 0.5f);
       D::SetString("k", "x");
     },
     R"({"s":"k&x","i":"k&7","f":"k&0.5"})",
     [] {
       EXPECT_EQ(D::GetInt("k"), 7);
       EXPECT_EQ(D::GetFloat("k"), 0.5f);
       EXPECT_EQ(D::GetString("k"), "x");
     }},
    {"NegativeInteger", [] { D::SetInt("n", -5); }, R"({"s":"","i":"n&-5","f":""})",
     [] { EXPECT_EQ(D::GetInt("n"), -5); }},
    {"IntegerLimits",
     [] {
       D::SetInt("min", std::numeric_limits<std::int32_t>::min());
       D::SetInt("max", std::numeric_limits<std::int32_t>::max());
     },
     R"({"s":"","i":"min&-2147483648|max&2147483647","f":""})",
     [] {
       EXPECT_EQ(D::GetInt("min"), std::numeric_limits<std::int32_t>::min());
       EXPECT_EQ(D::GetInt("max"), std::numeric_limits<std::int32_t>::max());
     }},
    {"EmptyAndNullStrings",
     [] {
       D::SetString("k", "");
       // A null pointer is stored as an empty string, so the entry gets "n&" and the key exists
       // afterwards. HasKey is what tells this from a key never set, since GetString gives "" for
       // both.
       D::SetString("n", nullptr);
     },
     R"({"s":"k&|n&","i":"","f":""})",
     [] {
       EXPECT_TRUE(D::HasKey("k"));
       EXPECT_TRUE(D::HasKey("n"));
       EXPECT_EQ(D::GetString("k"), "");
       EXPECT_EQ(D::GetString("n"), "");
     }},
    {"StringsNeedingJsonEscapes", [] { D::SetString("say", "a \"b\" \\ c\n\x01 \xc3\xa9"); },
     R"({"s":"say&a \"b\" \\ c\n\u0001 )"
     "\xc3\xa9"
     R"(","i":"","f":""})",
     [] { EXPECT_EQ(D::GetString("say"), "a \"b\" \\ c\n\x01 \xc3\xa9"); }},
    // Floats are written with a point whatever the machine's locale, in the shortest text that
    // reads back as the same float.
    {"FloatsReadBackBitForBit",
     [] {
       D::SetFloat("half", 0.5f);
       // Eight digits, 0.33333334, are enough to get the same float back, so no longer text is
       // written.
       D::SetFloat("third", 1.0f / 3.0f);
       D::SetFloat("big", 3e38f);
       // The smallest positive float is about 1.4e-45, yet the single digit in 1e-45 is enough,
       // because that text rounds to the same float.
       D::SetFloat("tiny", std::numeric_limits<float>::denorm_min());
       D::SetFloat("minusZero", -0.0f);
       D::SetFloat("speed", -2.75f);
     },
     R"({"s":"","i":"","f":"half&0.5|third&0.33333334|big&3e+38|tiny&1e-45|minusZero&-0|speed&-2.75"})",
     [] {
       EXPECT_EQ(Bits(D::GetFloat("half")), Bits(0.5f));
       EXPECT_EQ(Bits(D::GetFloat("third")), Bits(1.0f / 3.0f));
       EXPECT_EQ(Bits(D::GetFloat("big")), Bits(3e38f));
       EXPECT_EQ(Bits(D::GetFloat("tiny")), Bits(std::numeric_limits<float>::denorm_min()));
       EXPECT_EQ(Bits(D::GetFloat("minusZero")), Bits(-0.0f));
       EXPECT_EQ(Bits(D::GetFloat("speed")), Bits(-2.75f));
     }},
    {"NonFiniteFloats",
     [] {
       D::SetFloat("up", std::numeric_limits<float>::infinity());
       D::SetFloat("down", -std::numeric_limits<float>::infinity());
       D::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
     },
     R"({"s":"","i":"","f":"up&inf|down&-inf|nan&nan"})",
     [] {
       EXPECT_EQ(D::GetFloat("up"), std::numeric_limits<float>::infinity());
       EXPECT_EQ(D::GetFloat("down"), -std::numeric_limits<float>::infinity());
       // NaN is unequal to itself, so an equality check would fail even on a correct value.
       EXPECT_TRUE(std::isnan(D::GetFloat("nan")));
     }},
};

class StoreExample : public ::testing::TestWithParam<Example> {
 protected:
  TestDirectory dir;
  StoreSession session{dir};
};

TEST_P(StoreExample, EntryTextAndRestart) {
  const Example& example = GetParam();
  // Created before Start so that the first start, the writes, the restart and the checks all have
  // to pass without a log line.
  LogCapture log;
  session.Start();
  example.write();
  EXPECT_EQ(session.Entry(), example.entry);
  session.Restart();
  EXPECT_EQ(dir.SaveDataOnDisk(), example.entry);
  example.afterRestart();
  // GoogleTest evaluates the streamed message only when the check fails, so front() is not called
  // on an empty list.
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
}

INSTANTIATE_TEST_SUITE_P(SaveData, StoreExample, ::testing::ValuesIn(kExamples),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SaveDataTest, RestartRestoresTheOrderOfEveryMap) {
  // Keys go in against alphabetical order, s2 before s1, so a map that sorted its keys would be
  // found out.
  D::SetString("s2", "b");
  D::SetString("s1", "a");
  D::SetInt("i2", 2);
  D::SetInt("i1", 1);
  D::SetFloat("f2", 2.0f);
  D::SetFloat("f1", 1.0f);
  session.Restart();
  D::SetInt("i0", 0);  // rewrites the entry from the restored maps
  EXPECT_EQ(session.Entry(), R"({"s":"s2&b|s1&a","i":"i2&2|i1&1|i0&0","f":"f2&2|f1&1"})");
}

TEST_F(SaveDataTest, InitReloadsWhatIsStored) {
  D::SetInt("level", 4);
  // Writes past D straight into the store. The getter still answers 4 from memory, and 7 appears
  // only after Init has read the entry again.
  session.Store().SetString(D::kEntryName, R"({"s":"","i":"level&7","f":""})");
  EXPECT_EQ(D::GetInt("level"), 4);
  D::Init();
  EXPECT_EQ(D::GetInt("level"), 7);
}

TEST(SaveDataWithoutStore, KeepsValuesInMemory) {
  LogCapture log;
  D::Attach(nullptr);
  D::Init();
  D::SetInt("level", 2);
  EXPECT_EQ(D::GetInt("level"), 2);
  // Attaching again, even to no store at all, discards the values held in memory.
  D::Attach(nullptr);
  EXPECT_FALSE(D::HasKey("level"));
  EXPECT_TRUE(log.Lines().empty());
}

// White space, signs and exponents read as numbers; nothing to report.
TEST_F(SaveDataTest, LenientNumberTextReadsWithoutComplaint) {
  LogCapture log;
  session.Store().SetString(
      D::kEntryName, R"({ "s" : "" , "i" : "a& 7 |b&+8|c&-0|d&007" , "f" : "x& 2.5e1 |y&+1|z&.5|w&-1E-2" })");
  D::Init();
  // The value here is " 7 ", with a space on each side. The lines below cover a plus sign, a
  // negative zero and leading zeros.
  EXPECT_EQ(D::GetInt("a"), 7);
  EXPECT_EQ(D::GetInt("b"), 8);
  EXPECT_EQ(D::GetInt("c"), 0);
  EXPECT_EQ(D::GetInt("d"), 7);
  // 2.5e1 is 2.5 times 10, so 25 exactly.
  EXPECT_EQ(D::GetFloat("x"), 25.0f);
  EXPECT_EQ(D::GetFloat("y"), 1.0f);
  EXPECT_EQ(D::GetFloat("z"), 0.5f);
  EXPECT_EQ(D::GetFloat("w"), -0.01f);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_TRUE(dir.Files("SaveData.unreadable").empty());
}

// An entry that does not read in full: nothing crashes, every pair that reads is kept, one warning
// says what was wrong, and the text is kept beside the store before anything overwrites it.
struct Unreadable {
  const char* name;
  // A std::string, unlike the literals in the other tables, because the NestedTooDeep row builds
  // its text at run time.
  std::string entry;
  const char* warning;  // a fragment of the warning line
  std::function<void()> check;
};
void PrintTo(const Unreadable& c, std::ostream* os) {
  *os << c.name;
}

// ManyProblemsOneLine has five pieces without '&' and expects "and 2 more", so three are spelled
// out and the rest are counted. This keeps the warning to one line however broken the entry is.
const Unreadable kUnreadable[] = {
    {"NotJson", "level&3", "not JSON", [] { EXPECT_FALSE(D::HasKey("level")); }},
    {"EmptyText", "", "not JSON", [] {}},
    {"NotAnObject", R"(["level&3"])", "not a JSON object", [] { EXPECT_FALSE(D::HasKey("level")); }},
    {"MemberMissing", R"({"s":"","i":"level&4"})", R"(member "f" is missing)",
     [] { EXPECT_EQ(D::GetInt("level"), 4); }},
    {"MemberNotAString", R"({"s":"","i":7,"f":"x&0.5"})", R"(member "i" is not a string)",
     [] { EXPECT_EQ(D::GetFloat("x"), 0.5f); }},
    {"PieceWithoutAmpersand", R"({"s":"","i":"a&1|b|c&3","f":""})", R"(piece "b" has no '&')",
     [] {
       // A bad piece costs only itself: the pairs before and after "b" still load.
       EXPECT_EQ(D::GetInt("a"), 1);
       EXPECT_EQ(D::GetInt("c"), 3);
       EXPECT_FALSE(D::HasKey("b"));
     }},
    {"EmptyPiece", R"({"s":"","i":"a&1||c&3","f":""})", R"(piece "" has no '&')",
     [] { EXPECT_EQ(D::GetInt("c"), 3); }},
    {"NotANumber", R"({"s":"","i":"a&x|b&2|c&1.5","f":""})", R"(key "a": value "x" is not a whole number)",
     [] {
       EXPECT_FALSE(D::HasKey("a"));
       // 1.5 is neither rounded nor cut to 1; the pair is dropped as a whole.
       EXPECT_FALSE(D::HasKey("c"));
       EXPECT_EQ(D::GetInt("b"), 2);
     }},
    {"IntegerOverflow", R"({"s":"","i":"big&2147483648|low&-2147483649|min&-2147483648","f":""})",
     "does not fit in 32 bits",
     [] {
       // 2147483648 is one above the largest 32-bit integer and -2147483649 one below the
       // smallest. Both are dropped rather than clamped or wrapped, while -2147483648 just fits.
       EXPECT_FALSE(D::HasKey("big"));
       EXPECT_FALSE(D::HasKey("low"));
       EXPECT_EQ(D::GetInt("min"), std::numeric_limits<std::int32_t>::min());
     }},
    {"KeyTwice", R"({"s":"","i":"a&1|b&2|a&3","f":""})", R"(key "a" occurs twice)",
     [] {
       EXPECT_EQ(D::GetInt("a"), 3);
       D::SetInt("c", 4);
     }},
    {"NestedTooDeep",
     R"({"s":"","i":"a&1","f":"","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
     "deeper than 200 levels", [] { EXPECT_FALSE(D::HasKey("a")); }},
    {"FloatWithComma", R"({"s":"","i":"","f":"x&1,5|y&2"})", R"(key "x": value "1,5" is not a number)",
     [] {
       EXPECT_FALSE(D::HasKey("x"));
       EXPECT_EQ(D::GetFloat("y"), 2.0f);
     }},
    {"FloatOutOfRange", R"({"s":"","i":"","f":"x&1e39|y&-1e39"})", "out of the range of a 32-bit float",
     [] { EXPECT_FALSE(D::HasKey("x")); }},
    {"ManyProblemsOneLine", R"({"s":"a|b|c|d|e","i":"ok&1","f":""})", "and 2 more",
     [] { EXPECT_EQ(D::GetInt("ok"), 1); }},
};

class UnreadableEntry : public ::testing::TestWithParam<Unreadable> {
 protected:
  TestDirectory dir;
  StoreSession session{dir};
};

TEST_P(UnreadableEntry, KeepsACopyWarnsOnceAndLoadsWhatReads) {
  const Unreadable& c = GetParam();
  session.Start();
  // Goes through the store and not through D, whose setters could not produce such text. D sees it
  // only at the restart below.
  session.Store().SetString(D::kEntryName, c.entry);
  // Starts after the entry is planted, so the count below covers the loading alone.
  LogCapture log;
  session.Restart();
  ASSERT_EQ(CountLines(log, LogLevel::Warning), 1);
  EXPECT_EQ(CountLines(log, LogLevel::Error), 0);
  const std::string& warning = log.Lines().front().text;
  EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
  std::vector<std::string> copies = dir.Files("SaveData.unreadable-");
  // Has to be an ASSERT, because the next lines index copies[0].
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(dir.Read(copies[0]), c.entry);
  EXPECT_NE(warning.find(dir.PathOf(copies[0])), std::string::npos) << warning;
  c.check();

  // The next write replaces the entry with a clean one; the copy stays.
  D::SetInt("levelCount", 1);
  std::vector<std::string> problems;
  D::PrefsStoreData data;
  // Read must succeed on the rewritten entry, which shows that the faulty pieces were left out of
  // the save and not carried along.
  EXPECT_TRUE(JsonRecord::Read(session.Entry(), data, problems)) << session.Entry();
  EXPECT_EQ(dir.Files("SaveData.unreadable-").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(SaveData, UnreadableEntry, ::testing::ValuesIn(kUnreadable),
                         [](const auto& p) { return std::string(p.param.name); });

// Texts the reading rules accept in full: no warning, no copy, and the next save writes the
// entry in its own form.
struct Readable {
  const char* name;
  const char* entry;
  std::function<void()> check;
};
void PrintTo(const Readable& c, std::ostream* os) {
  *os << c.name;
}

// Members other than s, i and f are passed over, even when they hold nested arrays and objects, so
// they raise no warning.
const Readable kReadable[] = {
    {"FurtherAmpersandsAreIgnored", R"({"s":"k&a&b","i":"n&5&6","f":""})",
     [] {
       // The value ends at the second '&': "k&a&b" gives "a", and "n&5&6" gives 5.
       EXPECT_EQ(D::GetString("k"), "a");
       EXPECT_EQ(D::GetInt("n"), 5);
     }},
    {"AMemberBesidesTheThree", R"({"s":"","i":"a&1","f":"","b":"x","c":[1,{"d":2}]})",
     [] { EXPECT_EQ(D::GetInt("a"), 1); }},
};

class ReadableEntry : public ::testing::TestWithParam<Readable> {
 protected:
  TestDirectory dir;
  StoreSession session{dir};
};

TEST_P(ReadableEntry, LoadsWithoutAWarningOrACopy) {
  session.Start();
  session.Store().SetString(D::kEntryName, GetParam().entry);
  LogCapture log;
  session.Restart();
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
  EXPECT_TRUE(dir.Files("SaveData.unreadable").empty());
  GetParam().check();
}

INSTANTIATE_TEST_SUITE_P(SaveData, ReadableEntry, ::testing::ValuesIn(kReadable),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SaveDataTest, ADuplicateKeepsTheFirstPlace) {
  session.Store().SetString(D::kEntryName, R"({"s":"","i":"a&1|b&2|a&3","f":""})");
  D::Init();
  // Loading alone does not show the order, so a new key forces the entry to be written out. The
  // second "a" replaced the value 1 with 3 but kept the first place, giving a&3|b&2|c&4.
  D::SetInt("c", 4);
  EXPECT_EQ(session.Entry(), R"({"s":"","i":"a&3|b&2|c&4","f":""})");
}

TEST_F(SaveDataTest, TheSameUnreadableEntryTwiceKeepsTwoCopies) {
  session.Store().SetString(D::kEntryName, "garbage");
  D::Init();
  // The first Init leaves the bad entry where it is, so the second meets it again. Two copies must
  // result, which means their names have to differ even when they are made back to back.
  D::Init();
  EXPECT_EQ(dir.Files("SaveData.unreadable-").size(), 2u);
}

// A key or string value with '|' or '&' (or bytes JSON cannot carry) would corrupt the entry:
// the write is refused with one error line and the store does not change.
struct Refused {
  const char* name;
  std::function<void()> write;
  // The key that must still be absent afterwards. For a refused value this is an ordinary key that
  // was never set.
  const char* key;
};
void PrintTo(const Refused& c, std::ostream* os) {
  *os << c.name;
}

// For example, key "a&b" with value 1 would be written as "a&b&1" and read back as key "a" with
// value "b". Key "a|b" would fall apart into the pieces "a" and "b&1".
const Refused kRefused[] = {
    {"IntKeyWithBar", [] { D::SetInt("a|b", 1); }, "a|b"},
    {"IntKeyWithAmpersand", [] { D::SetInt("a&b", 1); }, "a&b"},
    {"FloatKeyWithBar", [] { D::SetFloat("|", 1.0f); }, "|"},
    {"BoolKeyWithAmpersand", [] { D::SetBool("x&", true); }, "x&"},
    {"StringKeyWithBar", [] { D::SetString("k|", "v"); }, "k|"},
    {"StringValueWithBar", [] { D::SetString("k", "v|w"); }, "k"},
    {"StringValueWithAmpersand", [] { D::SetString("k", "v&w"); }, "k"},
    {"KeyNotUtf8", [] { D::SetInt("\xff", 1); }, "\xff"},
    {"StringValueNotUtf8", [] { D::SetString("k", "\xc3"); }, "k"},
};

class RefusedWrite : public ::testing::TestWithParam<Refused> {
 protected:
  TestDirectory dir;
  StoreSession session{dir};
};

TEST_P(RefusedWrite, LogsOneErrorAndChangesNothing) {
  session.Start();
  // Puts one real pair in the entry, so a refused write that cleared or rewrote the store would
  // show up as a difference from before.
  D::SetInt("keep", 1);
  std::string before = session.Entry();
  LogCapture log;
  GetParam().write();
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
  EXPECT_NE(log.Lines()[0].text.find("not storing"), std::string::npos) << log.Lines()[0].text;
  // The memory, the entry and the file are checked separately, since a refusal that came too late
  // could leave the bad pair in one of them.
  EXPECT_FALSE(D::HasKey(GetParam().key));
  EXPECT_EQ(session.Entry(), before);
  EXPECT_EQ(dir.SaveDataOnDisk(), before);
}

INSTANTIATE_TEST_SUITE_P(SaveData, RefusedWrite, ::testing::ValuesIn(kRefused),
                         [](const auto& p) { return std::string(p.param.name); });
}  // namespace
