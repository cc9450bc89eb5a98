// brickyard: the game, its headless runner and its small designer commands.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/CommandLine.h"
#include "app/GameSetup.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneFile.h"
#include "platform/core/SceneFileError.h"

#ifndef BRICKYARD_VERSION
#define BRICKYARD_VERSION "0.0.0"
#endif

namespace {

/// Writes text to `path` atomically: a temporary file in the same folder, then a rename.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
  std::filesystem::path target(path);
  std::filesystem::path tmp = target;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot write " + tmp.string();
      return false;
    }
    out << text;
    if (!out.flush()) {
      error = "cannot write " + tmp.string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, target, ec);
  if (ec) {
    error = "cannot rename " + tmp.string() + " to " + path + ": " + ec.message();
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

/// --scene FILE --run-seconds S [--dump OUT]: loads any scene file, runs it headless, saves it.
int RunSceneFile(const CommandLine& cl) {
  GameSetup::Options opts;
  opts.seed = cl.seed.value_or(1);
  auto engine = GameSetup::CreateEngine(opts);
  try {
    std::string file = std::filesystem::absolute(cl.scene).string();
    engine->LoadSceneFile(file);
    double seconds = cl.runSeconds.value_or(0);
    while (engine->time.time + 1e-9 < seconds) engine->Step();
  } catch (const SceneFileError& e) {
    std::fprintf(stderr, "brickyard: %s\n", e.what());
    return 2;
  }
  if (!cl.dumpFile.empty()) {
    std::string error;
    if (!WriteFileAtomically(cl.dumpFile, SceneFile::Save(*engine, true).dump(2) + "\n", error)) {
      std::fprintf(stderr, "brickyard: %s\n", error.c_str());
      return 2;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto parsed = CommandLine::Parse(argc, argv, error);
  if (!parsed) {
    std::fprintf(stderr, "brickyard: %s\n", error.c_str());
    return 2;
  }
  const CommandLine& cl = *parsed;
  if (cl.showHelp) {
    std::fputs(CommandLine::HelpText(), stdout);
    return 0;
  }
  if (cl.showVersion) {
    std::printf("brickyard %s\n", BRICKYARD_VERSION);
    return 0;
  }
  try {
    if (!cl.scene.empty()) return RunSceneFile(cl);
    std::fprintf(stderr, "brickyard: the arena scene is not available in this build yet\n");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brickyard: %s\n", e.what());
    return 1;
  }
}
