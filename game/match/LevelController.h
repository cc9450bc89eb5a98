#pragma once
#include <memory>
#include <vector>

#include "game/match/Platform.h"
#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Coroutine.h"
#include "platform/core/InstanceSlot.h"
#include "platform/core/Reflection.h"
#include "platform/core/Template.h"
#include "platform/core/Vector3.h"

class Build;
class PlayerInventory;

/// Sets a level up (counters, build sites on every plot, the level-start report) and runs its
/// rounds and the end of the match.
class LevelController : public Component {
  BY_COMPONENT("LevelController")

 public:
  static inline InstanceSlot<LevelController> Instance;

  std::vector<Platform> platforms;
  std::vector<std::shared_ptr<Template>> prefabBuilds;
  std::vector<Ref<PlayerInventory>> players;  ///< characters still in the match
  std::vector<Ref<Build>> builds;             ///< placed sites, one per plot, in plot order
  int indexBuild = 0;                         ///< build template index (advanced when sites are placed)
  int levelCount = 0;                         ///< levels started on this device, this one included
  float time = 0;                             ///< platform time when the sites were placed [s]
  int countEndPlayer = 1;

  void Awake() override;
  void Start() override;

  /// World position of the plot of colour `c`; zero if none.
  Vector3 GetPosBuild(Color c) const;
  void SaveIndexBuild();
  /// A character reached the round target (player: isFirstPlayer, idPlayer 0).
  void NextRound(bool isFirstPlayer, int idPlayer);
  /// Level-finish reports (at most one per level).
  void Win();
  void Lose();

  /// Observers for the runner: rounds completed and drop-out order (slots).
  int roundsCompleted = 0;
  std::vector<int> dropouts;
  /// True once the match is decided (one character left, or the player's character lost); later
  /// NextRound calls are ignored.
  bool IsMatchOver() const { return matchOver; }
  /// True once the level's end has been reported.
  bool IsFinishReported() const { return finishReported; }
  /// Result reported at the level's end ("win" / "lose"); empty before.
  const std::string& Result() const { return result; }

  static void Describe(TypeBuilder<LevelController>& t);

 private:
  void SpawnBuild();
  PlayerInventory* ChooseLoser() const;
  void SendLevelFinish(const char* resultText, int progress);
  bool matchOver = false;
  bool finishReported = false;
  std::string result;
};
