// Scene and template files, with every part type the game registers. A malformed file is a
// SceneFileError (the only error the game catches), never a crash; what loads runs a few frames
// and saves to a document that loads again.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "game/GameComponents.h"
#include "game/GameSystems.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneFile.h"
#include "platform/sdk/AdSettings.h"

namespace {
// The engine the game runs scene files with (no data directory: no store, no analytics).
std::unique_ptr<Engine> GameEngine() {
  static const AdSettings ads = [] {
    RegisterGameComponents(ComponentRegistry::Global());
    return AdSettings::Load(std::string(BRICKYARD_ASSETS_DIR) + "/config/ads.json", "");
  }();
  auto engine = std::make_unique<Engine>();
  engine->assets.root = BRICKYARD_ASSETS_DIR;
  engine->runSeed = 1;
  engine->random.InitState(1);
  AddGameSystems(*engine, ads);
  return engine;
}

// Scenes are read from a file by the engine; the fuzz input goes through one.
const std::string& SceneFilePath() {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("brickyard-scene-fuzz-" + std::to_string(getpid()) + ".json"))
                                      .string();
  return path;
}

void WriteFile(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  FUZZ_CHECK(out.good());
}

// Loads `text` as a scene (a document with "objects" or "settings") or else as a template;
// false when the file is refused.
bool Load(Engine& engine, std::string_view text, const Json& document) {
  try {
    if (document.is_object() && (document.contains("objects") || document.contains("settings"))) {
      WriteFile(SceneFilePath(), text);
      // Read whole at once, so the file can go at once (libFuzzer ends without running atexit).
      struct Remove {
        ~Remove() { std::remove(SceneFilePath().c_str()); }
      } removeAfterLoad;
      engine.LoadSceneFile(SceneFilePath());
    } else {
      auto tpl = Template::FromJson(document, "templates/fuzz.tpl.json");
      engine.Instantiate(*tpl);
    }
  } catch (const SceneFileError&) {
    return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool muted = (Log::SetMuted(true), true);
  (void)muted;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Json document;
  try {
    document = AssetDatabase::ParseJson(text, "fuzz.scene.json");
  } catch (const SceneFileError&) {
    return 0;
  }
  std::string saved;
  {
    auto engine = GameEngine();
    if (!Load(*engine, text, document)) return 0;
    for (int frame = 0; frame < 3; ++frame) engine->Step();
    saved = SceneFile::Save(*engine, true).dump();
  }
  // What the game saves, it reads back.
  auto again = GameEngine();
  FUZZ_CHECK(Load(*again, saved, Json::parse(saved)));
  again->Step();
  return 0;
}
