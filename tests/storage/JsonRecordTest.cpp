/*
 * Checks that a plain struct survives the trip to JSON text and back, that damaged input is read
 * as far as possible, and that malformed UTF-8 is recognised. The sample struct lists its own
 * members, and that list drives both writing and reading.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/storage/JsonRecord.h"

namespace {
// Members pairs each JSON key with a field, and its order is the order of the written text and of
// the reported problems.
struct Sample {
  std::string name;
  std::int32_t count = 0;
  float speed = 0.0f;  // [units/s]
  bool on = false;
  template <class V>
  static void Members(V&& v) {
    v("name", &Sample::name);
    v("count", &Sample::count);
    v("speed", &Sample::speed);
    v("on", &Sample::on);
  }
};

TEST(JsonRecord, WritesCompactMembersInFieldOrderAndReadsThemBack) {
  // The smallest 32-bit integer is written as a subtraction because 2147483648 does not fit an int
  // before the minus applies.
  Sample s{"say \"hi\" \\ /\n\t\x01\x1f caf\xc3\xa9", -2147483647 - 1, 0.1f, true};
  std::string text = JsonRecord::Write(s);
  EXPECT_EQ(text, R"({"name":"say \"hi\" \\ /\n\t\u0001\u001f caf)"
                  "\xc3\xa9"
                  R"(","count":-2147483648,"speed":0.1,"on":true})");
  Sample back;
  std::vector<std::string> problems;
  ASSERT_TRUE(JsonRecord::Read(text, back, problems));
  EXPECT_EQ(back.name, s.name);
  EXPECT_EQ(back.count, s.count);
  EXPECT_EQ(back.speed, s.speed);
  EXPECT_TRUE(back.on);
}

// 4294967296 is two to the power of 32, so cutting it to 32 bits would silently give 0; it must be
// reported instead.
TEST(JsonRecord, ReadKeepsWhatReadsAndNamesEachFault) {
  Sample s;
  // Differs from the default of 0, so the later check proves that a missing member leaves the
  // field untouched.
  s.speed = 9.0f;
  std::vector<std::string> problems;
  EXPECT_FALSE(JsonRecord::Read(R"({"name":"x","count":4294967296,"on":1,"extra":null})", s, problems));
  EXPECT_EQ(s.name, "x");
  EXPECT_EQ(s.speed, 9.0f);
  EXPECT_EQ(problems,
            (std::vector<std::string>{R"(member "count" is not a 32-bit integer)",
                                      R"(member "speed" is missing)", R"(member "on" is not a boolean)"}))
      << "a member the record does not have is passed over";
}

TEST(JsonRecord, Utf8Validation) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"plain", true},         {"caf\xc3\xa9", true},
      {"\xe2\x82\xac", true},  {"\xf0\x9f\x98\x80", true},
      {"\xff", false},         {"\xc3", false},
      {"\xc0\xaf", false},     {"\xe0\x80\xaf", false},
      {"\xed\xa0\x80", false}, {"\xf4\x90\x80\x80", false},
      {"\x80", false},         {"a\xe2\x82", false},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonRecord::IsValidUtf8(c.text), c.valid) << c.text;
}
}  // namespace
