// The windowed front end. Builds without the renderer fall back to the headless runner.
#include <cstdio>

#include "app/CommandLine.h"
#include "app/MatchRunner.h"
#include "platform/core/Engine.h"

int RunWindow(Engine& engine, MatchRunner& runner, const CommandLine& cl) {
  (void)engine;
  (void)cl;
  std::fprintf(stderr, "brickyard: this build has no window; running headless\n");
  return runner.RunHeadless();
}
