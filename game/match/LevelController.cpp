/*
 * Runs the level as a series of elimination rounds. Awake loads the saved counters, and Start
 * collects the characters and puts one building on each platform. NextRound then counts finishers
 * or closes a round, dropping the character with the fewest bricks until matchOver is set. Colour
 * is the key that ties a character to its platform and building, so these must match exactly. Win
 * and Lose send the level's result, of which the first one counts.
 */
#include "game/match/LevelController.h"

#include "game/bricks/PlayerInventory.h"
#include "game/building/AnimationObject.h"
#include "game/building/Build.h"
#include "game/characters/PlayerController.h"
#include "game/match/Scoreboard.h"
#include "game/match/UIManager.h"
#include "game/persistence/Data_LoaderController.h"
#include "game/services/AnalyticsManager.h"
#include "game/state/CharacterState.h"
#include "platform/core/Engine.h"
#include "platform/core/Mathf.h"

namespace {
// The pointer must not be null; callers test it first.
Color ColorOf(const PlayerInventory* p) {
  return p->Color();
}
}  // namespace

void LevelController::Describe(TypeBuilder<LevelController>& t) {
  t.Field("platforms", &LevelController::platforms)
      .Field("prefabBuilds", &LevelController::prefabBuilds)
      .Field("players", &LevelController::players)
      .Field("builds", &LevelController::builds)
      .Field("indexBuild", &LevelController::indexBuild)
      .Field("levelCount", &LevelController::levelCount)
      .Field("time", &LevelController::time)
      .Field("countEndPlayer", &LevelController::countEndPlayer);
}

void LevelController::Awake() {
  Instance = Ref<LevelController>(this);
  builds.clear();
  countEndPlayer = 1;
  indexBuild = Data_LoaderController::HasKey("indexBuild") ? Data_LoaderController::GetInt("indexBuild") : 0;
  // Counted and stored on each load of the level, whatever its outcome, so replays count too.
  levelCount = Mathf::WrappedIncrement(Data_LoaderController::GetInt("levelCount"));
  Data_LoaderController::SetInt("levelCount", levelCount);
}

void LevelController::Start() {
  dropouts.reserve(4);  // filled at rounds' ends
  players.clear();
  // The list is taken once; characters created later take no part in the rounds.
  for (PlayerInventory* p : GetEngine().FindObjectsOfType<PlayerInventory>()) players.emplace_back(p);
  SpawnBuild();
  countEndPlayer = 1;
  // The analytics manager is a service that outlives scenes; a scene loaded without one reports nothing.
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get())
    analytics->SendLevelStart(indexBuild, "level " + std::to_string(indexBuild), levelCount, "easy", 0, false,
                              "normal", "classic", "");
}

void LevelController::SpawnBuild() {
  // Past the last template the sequence starts over: with 3 templates a saved index of 3 becomes
  // 0.
  if (indexBuild >= static_cast<int>(prefabBuilds.size()) || indexBuild < 0) indexBuild = 0;
  // Set ahead of the early return, because SendLevelFinish measures the level's duration from it.
  time = static_cast<float>(GetEngine().time.time);
  if (prefabBuilds.empty() || !prefabBuilds[static_cast<size_t>(indexBuild)]) return;
  const Template& tpl = *prefabBuilds[static_cast<size_t>(indexBuild)];
  for (size_t i = 0; i < platforms.size(); ++i) {
    const Platform& plot = platforms[i];
    Vector3 at = plot.spawnPoint ? plot.spawnPoint->transform->GetPosition() : Vector3::Zero();
    GameObject* site = GetEngine().Instantiate(tpl, at, tpl.Rotation(), nullptr);
    Build* build = site->GetComponent<Build>();
    if (!build) continue;
    if (plot.materialPlayer) build->_color = plot.materialPlayer->color;
    builds.emplace_back(build);
    // One building is enough to set the block count, since every platform gets the same template.
    if (i == 0) Scoreboard::Instance->countBlocksInBuild(static_cast<int>(build->buildBlocks.size()));
  }
  // From here on the index points past the building in play, so building 0 is reported as level 1
  // at both start and finish. It reaches the saved data only through SaveIndexBuild.
  indexBuild += 1;
}

// The first platform with exactly this colour and a spawn point wins; without a match the result
// is the world origin.
Vector3 LevelController::GetPosBuild(Color c) const {
  for (const Platform& p : platforms)
    if (p.materialPlayer && p.materialPlayer->color == c && p.spawnPoint)
      return p.spawnPoint->transform->GetPosition();
  return Vector3::Zero();
}

void LevelController::SaveIndexBuild() {
  Data_LoaderController::SetInt("indexBuild", indexBuild);
}

PlayerInventory* LevelController::ChooseLoser() const {
  PlayerInventory* loser = nullptr;
  for (const auto& r : players) {
    PlayerInventory* p = r.Get();
    if (!p) continue;
    // The strict comparison leaves a tie with the earlier entry: counts of 4, 2, 2 pick the second
    // character. The result is null when no listed character exists any more.
    if (!loser || p->countBricks < loser->countBricks) loser = p;
  }
  return loser;
}

// With isFirstPlayer set this closes the round: everyone resumes, the loser drops out and the
// other buildings are topped up. Otherwise it records that idPlayer has finished and makes that
// character wait; idPlayer is not used in the first case.
void LevelController::NextRound(bool isFirstPlayer, int idPlayer) {
  // Credits of a delivery still in flight can reach the target again after the match was decided;
  // another round would blow up the winner's building or drop the loser twice.
  if (matchOver) return;
  if (isFirstPlayer) {
    for (const auto& r : players)
      if (PlayerInventory* p = r.Get())
        if (auto* state = p->gameObject->GetComponent<CharacterState>()) state->Continue();
    countEndPlayer = 1;
    UIManager::Instance->NextRound();
    // The loser stays in the players list until its building and its state have been dealt with;
    // only then is it erased.
    PlayerInventory* loser = ChooseLoser();
    if (!loser) return;
    ++roundsCompleted;
    for (const auto& br : builds) {
      Build* b = br.Get();
      if (!b) continue;
      if (b->_color == ColorOf(loser)) {
        b->Destructible();
        continue;
      }
      // The owner's building gets the blocks it lacks: with a round target of 20 and 15 built,
      // AutoBuild receives 5.
      for (const auto& r : players)
        if (PlayerInventory* p = r.Get(); p && ColorOf(p) == b->_color)
          b->AutoBuild(Scoreboard::Instance->countBlocksInRound - p->numBuildBlock, p);
    }
    dropouts.push_back(loser->playerId);
    const bool playerDropped = loser->gameObject->GetComponent<PlayerController>() != nullptr;
    if (auto* state = loser->gameObject->GetComponent<CharacterState>()) state->Lose();
    // Also clears out references whose object no longer exists, so the size checks below count
    // only characters still present.
    std::erase_if(players, [loser](const Ref<PlayerInventory>& r) { return r.Get() == loser || !r; });
    // Set before the delayed calls below are scheduled, so a late credit cannot start another
    // round while they are pending.
    if (players.size() <= 1 || playerDropped) matchOver = true;
    if (players.size() == 1) {
      // The callbacks run 0.25 s later, when the controller or the character may be gone; they
      // hold references and test them instead of using raw pointers.
      Ref<PlayerInventory> last = players[0];
      Ref<LevelController> controller(this);
      auto& tw = GetEngine().tweens;
      tw.DelayedCall(
          0.25f,
          [controller, last] {
            if (!controller || !last) return;
            for (const auto& br : controller->builds)
              if (Build* b = br.Get(); b && b->_color == ColorOf(last.Get()))
                if (auto* show = b->gameObject->GetComponent<AnimationObject>()) show->ActivateAnimation();
          },
          true, this);
      // If the last one left is an opponent, its Win starts the lose screen itself, which is why
      // the branch below handles only two or more remaining.
      tw.DelayedCall(
          0.25f,
          [last] {
            if (!last) return;
            if (auto* state = last->gameObject->GetComponent<CharacterState>()) state->Win();
          },
          true, this);
    } else if (playerDropped && players.size() >= 2) {
      // The player is out with two or more opponents left: no round can end any more, so the
      // level is lost now (once); the opponents play on behind the lose screen.
      StartCoroutine(UIManager::Instance->Lose());
    }
    return;
  }

  countEndPlayer += 1;
  for (const auto& r : players)
    if (PlayerInventory* p = r.Get(); p && p->playerId == idPlayer)
      if (auto* state = p->gameObject->GetComponent<CharacterState>()) state->Wait();
  // The counter starts each round at 1. With 4 characters the first two finishers raise it to 2
  // and 3 and return here; the third makes it 4 and goes on to find who is left behind.
  if (static_cast<int>(players.size()) - 1 >= countEndPlayer) return;
  PlayerInventory* loser = ChooseLoser();
  if (!loser) return;
  // Only the player is dropped at this point, since the level is then decided. A trailing opponent
  // plays on until the round is closed by the other branch.
  if (auto* pc = loser->gameObject->GetComponent<PlayerController>()) {
    matchOver = true;
    pc->Lose();
    dropouts.push_back(loser->playerId);
    StartCoroutine(UIManager::Instance->Lose());
  }
}

void LevelController::SendLevelFinish(const char* resultText, int progress) {
  // The end sequences are not guarded against a second start; the report goes out once per level.
  if (finishReported) return;
  // The flag and the result are stored before the analytics check, so they hold in a scene without
  // that service too.
  finishReported = true;
  result = resultText;
  // Fractions are cut off: a level begun at 10.0 s and ended at 72.9 s reports 62.
  int seconds = Mathf::TruncToInt(GetEngine().time.time - static_cast<double>(time));
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get())
    analytics->SendLevelFinish(indexBuild, "level " + std::to_string(indexBuild), levelCount, "easy", 0,
                               false, "normal", "classic", resultText, seconds, progress, 0, "");
}

// Progress is fixed at 100 for a win and 0 for a loss, regardless of the rounds completed.
void LevelController::Win() {
  SendLevelFinish("win", 100);
}

void LevelController::Lose() {
  SendLevelFinish("lose", 0);
}
