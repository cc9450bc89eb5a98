/*
 * Drives a run by reacting to what the engine shows after each frame. Begin loads the scene, the
 * sceneLoaded callback resets the per-level state, and AfterFrame feeds scripted input, lets
 * WatchLevel sample the match, then decides whether the run is over. WatchLevel copies figures out
 * of the live scene into members, and the JSON line is built from those copies once an end screen
 * appears. Taps and button presses go through InputSystem as pointer events. Flags such as
 * finished and tapped limit the autopilot's steps and the level's line to one per load.
 */
#include "app/MatchRunner.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "game/autopilot/Autopilot.h"
#include "game/bricks/PlayerInventory.h"
#include "game/characters/PlayerController.h"
#include "game/match/LevelController.h"
#include "game/match/UIManager.h"
#include "game/persistence/Data_LoaderController.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Joystick.h"
#include "platform/sdk/AdMediation.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"

namespace {
// How long the autopilot waits before its first tap, and before pressing the end screen's button [s].
constexpr double kTapDelay = 0.5;
constexpr double kEndScreenDelay = 1.0;
// Centre of the reference canvas, where a scripted tap lands.
constexpr Vector2 kScreenCentre{540, 960};

/// "#rrggbb" of a colour, components clamped to [0, 1].
std::string HexColour(const Color& c) {
  auto byte = [](float v) {
    // NaN and both infinities become 0 before clamping; 0.5 gives 127.5, which rounds to 128 and
    // prints as 80.
    float clamped = std::isfinite(v) ? std::fmin(1.0f, std::fmax(0.0f, v)) : 0.0f;
    return static_cast<int>(std::lround(clamped * 255.0f));
  };
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
  return text;
}

// Rounds to three decimals, e.g. 1.23456 becomes 1235 / 1000 = 1.235.
double Millis(double seconds) {
  return std::round(seconds * 1000.0) / 1000.0;
}

/// Resident set size of this process [kB], 0 where /proc is not there.
long ResidentKilobytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  const bool ok = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
  std::fclose(f);
  // statm counts pages: 1000 resident pages of 4096 bytes give 1000 * 4 = 4000 kB.
  return ok ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}
}  // namespace

MatchRunner::MatchRunner(Engine& e, const CommandLine& o) : engine(e), options(o) {
  // The callback captures this, so the runner must stay alive for as long as the engine loads
  // scenes.
  engine.sceneLoaded.Add([this](const std::string&) { OnSceneLoaded(); });
}

void MatchRunner::Begin() {
  // The level controller reads the index when the scene loads, so it is stored first.
  if (options.firstTemplate) Data_LoaderController::SetInt("indexBuild", *options.firstTemplate);
  std::string file = options.scene.empty() ? engine.ScenePath("Level1") : options.scene;
  engine.LoadSceneFile(file, options.scene.empty() ? "Level1" : "");
}

void MatchRunner::OnSceneLoaded() {
  // nextTap and levelsFinished are not reset here: scripted taps are timed over the whole run, and
  // the count spans levels.
  levelLoadTime = engine.time.time;
  shownLevel = Data_LoaderController::GetInt("level");
  tapped = false;
  finished = false;
  endPressed = false;
  endScreenPressAt = -1;
  result.clear();
  winner.reset();
  rounds = 0;
  seconds = 0;
  delivered.fill(0);
  dropouts.clear();
  tallies.fill(CharacterTally{});
  colours.fill(std::string());
  roundEnds.clear();
  roundDelivered.clear();
  // Filled at rounds' ends, in play: room for a level's rounds up front.
  roundEnds.reserve(8);
  roundDelivered.reserve(8);
  dropouts.reserve(4);
  wallStart = std::chrono::steady_clock::now();
  // Runs on each load, before WatchLevel sees the level; a character that already has an Autopilot
  // does not get a second one.
  if (options.autoplay) {
    for (PlayerController* pc : engine.FindObjectsOfType<PlayerController>())
      if (!pc->gameObject->GetComponent<Autopilot>()) pc->gameObject->AddComponent<Autopilot>();
  }
}

void MatchRunner::PressPrimary() {
  InputSystem& in = InputSystem::Of(engine);
  in.PointerDown(PointerDevice::Mouse, kScreenCentre);
  in.PointerUp(PointerDevice::Mouse, kScreenCentre);
}

void MatchRunner::UpdateScriptedInput() {
  double t = engine.time.time;
  // The tolerance lets a tap at 0.5 fire on a frame whose summed time falls a hair short of 0.5.
  // Times must ascend, because an entry is not looked at until the one before it has fired;
  // several due taps fire in the same frame.
  while (nextTap < options.tapTimes.size() && options.tapTimes[nextTap] <= t + 1e-9) {
    PressPrimary();
    ++nextTap;
  }
  // The last due entry in list order wins, so the list has to be in time order: with entries at 1
  // and 3, time 2 uses the first. Before the first is due the joystick is left alone.
  const CommandLine::AxesAt* current = nullptr;
  for (const auto& a : options.axes)
    if (a.time <= t + 1e-9) current = &a;
  if (current) Joystick::Of(engine).SetProgrammatic(current->horizontal, current->vertical);
}

void MatchRunner::PressEndScreenButton() {
  for (Button* b : engine.FindObjectsOfType<Button>()) {
    // Finds the button by the method it calls, skipping hidden or disabled ones, and presses only
    // the first match.
    if (b->method != "LoadLevel" || !b->IsActiveAndEnabled()) continue;
    Vector2 c = UiSystem::CentreOf(*b);
    InputSystem& in = InputSystem::Of(engine);
    in.PointerDown(PointerDevice::Touchscreen, c);
    in.PointerUp(PointerDevice::Touchscreen, c);
    return;
  }
}

void MatchRunner::WatchLevel() {
  LevelController* lc = LevelController::Instance.Get();
  UIManager* ui = UIManager::Instance.Get();
  // Scenes without a level controller or UI manager have no level to watch, so no line is ever
  // written for them.
  if (!lc || !ui) return;
  templateIndex = lc->indexBuild - 1;
  // A character no longer found leaves its slot at the last count seen, because delivered is
  // cleared only on load.
  engine.FindObjectsOfType(inventories);
  for (PlayerInventory* p : inventories)
    if (p->playerId >= 0 && p->playerId < 4) delivered[static_cast<size_t>(p->playerId)] = p->countBricks;
  rounds = lc->roundsCompleted;
  dropouts = lc->dropouts;
  if (options.sweepRecord) {
    for (PlayerInventory* p : inventories) {
      if (p->playerId < 0 || p->playerId >= 4) continue;
      const size_t slot = static_cast<size_t>(p->playerId);
      tallies[slot] = p->tally;
      // The colour is read in the character's first frame, after the load's own frame: follow it.
      const Color& c = p->_color;
      // The text is rebuilt only when a component changed, which spares a string per character per
      // frame.
      if (colours[slot].empty() || c.r != colourSeen[slot].r || c.g != colourSeen[slot].g ||
          c.b != colourSeen[slot].b) {
        colourSeen[slot] = c;
        colours[slot] = HexColour(c);
      }
    }
    // Catches up with the controller's round count; if two rounds ended since the last frame, both
    // entries get the same time and deliveries.
    while (static_cast<int>(roundEnds.size()) < rounds) {
      roundEnds.push_back(ui->startTime >= 0 ? Millis(engine.time.time - ui->startTime) : 0.0);
      roundDelivered.push_back(delivered);
    }
  }

  AdMediation* ads = engine.GetSystem<AdMediation>();
  // Read before the close press, so the opening tap below waits at least until the next frame and
  // cannot land on the overlay.
  bool overlay = ads && ads->Overlay().showing;
  if (overlay && options.autoplay && ads->Overlay().CanClose()) ads->PressClose();

  if (!ui->isStart && options.autoplay && !overlay && !tapped &&
      engine.time.time - levelLoadTime >= kTapDelay) {
    tapped = true;
    PressPrimary();
  }

  // The screens stay up for many frames; finished makes the block below run once per level.
  bool endShown = (ui->win && ui->win->ActiveInHierarchy()) || (ui->lose && ui->lose->ActiveInHierarchy());
  if (!finished && endShown) {
    finished = true;
    finishTime = engine.time.time;
    result = ui->win && ui->win->ActiveInHierarchy() ? "win" : "lose";
    // A win belongs to slot 0. After a loss the winner is known only if exactly one player is
    // left; otherwise it stays empty and is written as null.
    if (result == "win") {
      winner = 0;
    } else if (lc->players.size() == 1 && lc->players[0]) {
      winner = lc->players[0]->playerId;
    }
    seconds = ui->startTime >= 0 ? finishTime - ui->startTime : 0;
    // The line is built before levelsFinished goes up, because RecordLine reports levelsFinished +
    // 1 as the place: the first level gets 1.
    lastLine = options.sweepRecord ? RecordLine(true) : LevelLine();
    if (lineOutput) {
      std::fprintf(lineOutput, "%s\n", lastLine.c_str());
      std::fflush(lineOutput);
    }
    ++levelsFinished;
    // Long runs watch this line for memory growth.
    std::fprintf(stderr, "brickyard: level %d finished; resident memory %ld kB\n", levelsFinished,
                 ResidentKilobytes());
    endScreenPressAt = finishTime + kEndScreenDelay;
  }
  if (finished && options.autoplay && !endPressed && engine.time.time >= endScreenPressAt) {
    endPressed = true;
    // After the last wanted level the button is not pressed, so no further level starts before
    // AfterFrame ends the run. With levels at 2, the press happens after level one (1 < 2) but not
    // after level two.
    if (!options.levels || levelsFinished < *options.levels) PressEndScreenButton();
  }
}

std::string MatchRunner::LevelLine() const {
  nlohmann::json j = nlohmann::json::object();
  j["level"] = shownLevel;
  j["template"] = templateIndex;
  j["result"] = result;
  j["winner"] = winner ? nlohmann::json(*winner) : nlohmann::json(nullptr);
  j["rounds"] = rounds;
  j["seconds"] = std::round(seconds * 1000.0) / 1000.0;
  j["delivered"] = delivered;
  j["dropouts"] = dropouts;
  // nlohmann::json keeps object keys sorted, so the text has them in alphabetical order whatever
  // the order of assignment above.
  return j.dump();
}

std::string MatchRunner::RecordLine(bool ended) const {
  // Starting from the parsed plain line keeps the shared fields identical in both forms.
  nlohmann::json j = nlohmann::json::parse(LevelLine());
  j["seed"] = options.seed.value_or(0);
  j["place"] = levelsFinished + 1;
  j["ended"] = ended;
  j["stalled"] = !ended;
  if (!ended) {
    // Play time so far, where the plain line has nothing to give.
    UIManager* ui = UIManager::Instance.Get();
    j["seconds"] = ui && ui->startTime >= 0 ? Millis(engine.time.time - ui->startTime) : 0.0;
  }
  j["roundEnds"] = roundEnds;
  j["roundDelivered"] = roundDelivered;
  nlohmann::json slotColours = nlohmann::json::array();
  for (const std::string& c : colours)
    slotColours.push_back(c.empty() ? nlohmann::json(nullptr) : nlohmann::json(c));
  j["colours"] = slotColours;
  std::array<int, 4> pickedUp{}, dropped{}, bumps{}, knockDowns{};
  for (size_t i = 0; i < tallies.size(); ++i) {
    pickedUp[i] = tallies[i].pickedUp;
    dropped[i] = tallies[i].dropped;
    bumps[i] = tallies[i].bumps;
    knockDowns[i] = tallies[i].knockDowns;
  }
  j["pickedUp"] = pickedUp;
  j["dropped"] = dropped;
  j["bumps"] = bumps;
  j["knockDowns"] = knockDowns;
  // Real time since the load, unlike the other times here, so it differs between runs of the same
  // seed.
  j["wallSeconds"] =
      Millis(std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count());
  return j.dump();
}

std::optional<int> MatchRunner::AfterFrame() {
  UpdateScriptedInput();
  WatchLevel();
  // Waits out the end screen's delay: a last level finished at 42.0 s ends the run at 43.0 s.
  if (options.levels && levelsFinished >= *options.levels && engine.time.time >= finishTime + kEndScreenDelay)
    return 0;
  if (options.runSeconds && engine.time.time + 1e-9 >= *options.runSeconds) return 0;
  // This limit restarts with each level load, whereas runSeconds above counts the engine's whole
  // time. Code 3 tells a level cut off from a normal end, which gives 0.
  if (options.maxSeconds && !finished && engine.time.time - levelLoadTime > *options.maxSeconds) {
    std::fprintf(stderr, "brickyard: level %d did not finish within %.0f s of game time\n", shownLevel,
                 *options.maxSeconds);
    if (options.sweepRecord && lineOutput) {
      std::fprintf(lineOutput, "%s\n", RecordLine(false).c_str());
      std::fflush(lineOutput);
    }
    return 3;
  }
  return std::nullopt;
}

// Without levels, runSeconds or maxSeconds in the options, AfterFrame has no code to return and
// this loop does not end.
int MatchRunner::RunHeadless() {
  Begin();
  while (true) {
    engine.Step();
    if (auto code = AfterFrame()) return *code;
  }
}
