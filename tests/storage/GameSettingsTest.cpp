// The settings entry: kept across restarts, apart from the game's progress, tolerant of damage.
#include <gtest/gtest.h>

#include "game/persistence/Data_LoaderController.h"
#include "game/persistence/GameSettings.h"
#include "storage/StoreSession.h"
#include "storage/TestDirectory.h"

namespace {
using D = Data_LoaderController;

// Compares the whole progress entry as text, in the store and on disk, so any change to it by a
// settings save would show.
TEST(GameSettingsTest, SurviveARestartAndNeverTouchSaveData) {
  TestDirectory dir;
  StoreSession session{dir};
  session.Start();
  D::SetInt("levelCount", 3);
  D::SetInt("level", 2);
  const std::string progress = session.Entry();

  EXPECT_EQ(GameSettings::Load(&session.Store()), GameSettings{}) << "a fresh store reads the defaults";
  GameSettings changed;
  changed.soundEffects = false;
  changed.colourSymbols = true;
  changed.vibration = false;
  changed.frameStats = true;
  changed.msaa = "4";
  ASSERT_TRUE(changed.Save(&session.Store()));
  EXPECT_EQ(session.Entry(), progress);
  EXPECT_EQ(dir.SaveDataOnDisk(), progress);

  // The restart makes the following reads depend on what was stored, not on values still held in
  // memory.
  session.Restart();
  EXPECT_EQ(GameSettings::Load(&session.Store()), changed);
  EXPECT_EQ(session.Entry(), progress);
  EXPECT_EQ(D::GetInt("level"), 2);

  // The game's own saves leave the settings as they were.
  D::SetInt("level", 3);
  session.Restart();
  EXPECT_EQ(GameSettings::Load(&session.Store()), changed);
  EXPECT_EQ(D::GetInt("level"), 3);
}

// The setting is text in memory, but a count is written as a JSON number: "8" becomes 8 and reads
// back as "8", while "auto" stays a string.
TEST(GameSettingsTest, StoresMultisamplingAsTextOrCount) {
  GameSettings s;
  EXPECT_NE(s.ToJson().find(R"("msaa":"auto")"), std::string::npos);
  s.msaa = "8";
  EXPECT_NE(s.ToJson().find(R"("msaa":8)"), std::string::npos);
  EXPECT_EQ(GameSettings::FromJson(s.ToJson()).msaa, "8");

  std::vector<std::string> seen;
  GameSettings step;
  // Records before stepping, so the first entry is the default and the sixth shows the wrap from
  // "8" back to "auto".
  for (int i = 0; i < 6; ++i, step.NextMsaa()) seen.push_back(step.msaa);
  EXPECT_EQ(seen, (std::vector<std::string>{"auto", "0", "2", "4", "8", "auto"}));
}

TEST(GameSettingsTest, DamagedEntriesReadAsDefaultsMemberByMember) {
  struct Case {
    const char* text;
    GameSettings expected;
  };
  GameSettings symbolsOn;
  symbolsOn.colourSymbols = true;
  // A bad member falls back alone. In the last case the symbols setting is kept, "off" is no
  // boolean so sound effects take their default, and the unknown "later" is ignored.
  const Case cases[] = {
      {"", {}},
      {"not json", {}},
      {"[1,2]", {}},
      {R"({"colourSymbols":1,"msaa":3})", {}},
      {R"({"msaa":"16"})", {}},
      {R"({"msaa":1e9})", {}},
      {R"({"colourSymbols":true,"soundEffects":"off","later":{"x":1}})", symbolsOn},
  };
  for (const Case& c : cases) EXPECT_EQ(GameSettings::FromJson(c.text), c.expected) << c.text;
}

}  // namespace
