// Outside JSON nested a hundred thousand levels deep, one case per kind of loader: each refuses it
// with its usual clear error naming the file, before anything recurses over the document (a copy,
// a merge, a dump or a comparison of it would overflow the stack). The fuzz targets cut their
// inputs to 8 KiB, so their seeds stop at 201 levels; this is the deep case.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "game/bricks/ColorsInformation.h"
#include "game/persistence/Data_LoaderController.h"
#include "platform/animation/AnimatorController.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneFileError.h"
#include "platform/input/InputActionAsset.h"
#include "platform/sdk/AdSettings.h"
#include "storage/StoreSession.h"
#include "storage/TestDirectory.h"

namespace {
constexpr int kLevels = 100000;

/// `{"a":` ... 100,000 levels of objects ... `}` inside `prefix` ... `suffix`.
std::string Deep(const std::string& prefix, const std::string& suffix) {
  std::string text = prefix;
  text.reserve(prefix.size() + kLevels * 6 + suffix.size());
  for (int i = 0; i < kLevels; ++i) text += R"({"a":)";
  text += "1";
  text.append(kLevels, '}');
  return text + suffix;
}

/// The error or warning a loader gives for the files of `dir`; empty if it gave none.
using Loader = std::function<std::string(const TestDirectory& dir)>;

std::string Thrown(const std::function<void()>& load) {
  try {
    load();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

std::string Logged(const std::function<void()>& load) {
  LogCapture log;
  load();
  std::string all;
  for (const LogLine& line : log.Lines()) all += line.text + "\n";
  return all;
}

struct DeepCase {
  const char* name;
  const char* file;   // written into the directory
  std::string text;   // its content
  std::string named;  // what the message names
  Loader load;
};
void PrintTo(const DeepCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<DeepCase> Cases() {
  auto assetLoader = [](auto load) {
    return [load](const TestDirectory& dir) {
      return Thrown([&] {
        Engine engine;
        engine.assets.root = dir.Path();
        load(engine);
      });
    };
  };
  return {
      {"SceneSettings", "deep.scene.json", Deep(R"({"name":"Deep","objects":[],"settings":)", "}"),
       "deep.scene.json",
       assetLoader([](Engine& e) { e.LoadSceneFile(e.assets.Resolve("deep.scene.json")); })},
      {"Template", "deep.tpl.json", Deep(R"({"name":"T","children":[)", "]}"), "deep.tpl.json",
       assetLoader([](Engine& e) { e.assets.LoadTemplate("deep.tpl.json"); })},
      {"Palette", "deep.palette.json", Deep(R"({"materials":)", "}"), "deep.palette.json",
       assetLoader([](Engine& e) { e.assets.Load<ColorsInformation>("deep.palette.json"); })},
      {"Animator", "deep.controller.json", Deep(R"({"states":)", "}"), "deep.controller.json",
       assetLoader([](Engine& e) { e.assets.Load<AnimatorController>("deep.controller.json"); })},
      {"InputActions", "unused", "", "input actions",
       [](const TestDirectory&) {
         return Thrown([] { InputActionAsset::FromJson(Deep(R"({"name":"x","maps":)", "}")); });
       }},
      {"AdsSettings", "ads.json", Deep(R"({"interstitial":)", "}"), "ads.json",
       [](const TestDirectory& dir) {
         return Logged([&] {
           AdSettings s = AdSettings::Load(std::string(BRICKYARD_ASSETS_DIR) + "/config/ads.json",
                                           dir.PathOf("ads.json"));
           EXPECT_EQ(s.interstitial.fillRate, 1.0f) << "the shipped settings stay";
         });
       }},
      {"Preferences", PreferenceStore::kFileName, Deep(R"({"SaveData":"x","other":)", "}"), "prefs.json",
       [](const TestDirectory& dir) {
         return Logged([&] {
           std::string error;
           EXPECT_TRUE(PreferenceStore::Open(dir.Path(), error)) << error;
         });
       }},
      {"SaveDataEntry", "unused", "", "\"SaveData\"",
       [](const TestDirectory& dir) {
         StoreSession session(dir);
         session.Start();
         session.Store().SetString(Data_LoaderController::kEntryName,
                                   Deep(R"({"s":"","i":"","f":"","x":)", "}"));
         return Logged([&] { session.Restart(); });
       }},
  };
}

class DeepJson : public ::testing::TestWithParam<DeepCase> {};

TEST_P(DeepJson, IsRefusedWithAClearErrorNamingTheFile) {
  const DeepCase& c = GetParam();
  TestDirectory dir;
  if (!c.text.empty()) dir.Write(c.file, c.text);
  std::string message = c.load(dir);
  EXPECT_NE(message.find("deeper than 200 levels"), std::string::npos) << message.substr(0, 300);
  EXPECT_NE(message.find(c.named), std::string::npos) << message.substr(0, 300);
}

INSTANTIATE_TEST_SUITE_P(Loaders, DeepJson, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(JsonDepth, CountsBracketsOutsideStringsOnly) {
  struct Case {
    std::string text;
    bool tooDeep;
  } cases[] = {
      {std::string(200, '[') + std::string(200, ']'), false},
      {std::string(201, '[') + std::string(201, ']'), true},
      {"[\"" + std::string(1000, '[') + "\"]", false},      // brackets inside a string
      {"[\"\\\"" + std::string(1000, '{') + "\"]", false},  // after an escaped quote, still inside
      {std::string(150, '[') + std::string(150, ']') + std::string(150, '['), false},  // depth, not count
  };
  for (const Case& c : cases) EXPECT_EQ(JsonDepth::TooDeep(c.text), c.tooDeep) << c.text.substr(0, 40);
}
}  // namespace
