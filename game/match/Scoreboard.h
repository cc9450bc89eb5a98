#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Coroutine.h"
#include "platform/core/EventSlot.h"
#include "platform/core/InstanceSlot.h"
#include "platform/core/Reflection.h"

class Text;

/// Turns delivered blocks into each character's share of the current round, shows it on one score
/// panel per player slot, orders the panels on a podium and decides when a round is complete.
/// Round targets: 50 %, 35 % and 15 % of one build site's block slots in rounds 1 to 3; round 4
/// keeps the round-3 target.
class Scoreboard : public Component {
  BY_COMPONENT("Scoreboard")

 public:
  static inline InstanceSlot<Scoreboard> Instance;

  std::vector<Ref<GameObject>> playerScores;      ///< one panel per slot
  std::vector<Ref<GameObject>> podiumTransforms;  ///< podium anchors by placement (0 = first)
  std::string spriteDisablePlayer;                ///< image of an eliminated character's panel
  std::vector<int> scores;  ///< per slot: whole percent of the target, or the elimination marker
  std::vector<Ref<Text>> percentageText;
  std::vector<Ref<Text>> nameText;
  std::vector<int> podiumPlacements;       ///< per slot: placement, 0 = first
  std::vector<int> idPlayerLevelComplete;  ///< opponents that reached this round's target
  int countBlocks = 0;                     ///< block slots of one build site
  int countBlocksInRound = 0;              ///< the current round's target
  EventSlot<> eventNextRound;
  EventSlot<> eventUpdateSlider;
  int round = 1;  ///< 1..4

  void Awake() override;
  void Start() override;

  int countBlocksInBuild() const { return countBlocks; }
  /// Stores the block count and recomputes the target and the panels (no event).
  void countBlocksInBuild(int value);

  /// A character reports `numBlock` blocks towards the current round's target.
  void UpdateScore(int playerIndex, int numBlock);
  /// Marks the slot's character as eliminated.
  void DisablePlayer(int playerID);
  int GetCountBlocksInRound() const { return countBlocksInRound; }
  /// Share of the target that `numOfGrains` blocks make, in percent with one decimal.
  float GetPercentPlayer(int numOfGrains) const;
  /// Name text of the panel in first place; empty if none.
  std::string GetWinner() const;
  void StopCoroutines();

  /// Round target recomputation and panel reset; raises eventUpdateSlider when asked.
  void Percent(bool isEvent);
  /// One ordering pass over the placements, then the panel movement.
  void UpdatePlace();

  /// x = numBlock / target * 100 * 10 rounded half to even (a target of 0 counts as 100 %).
  static float RoundedShareTimesTen(int numBlock, int target);

  static void Describe(TypeBuilder<Scoreboard>& t);

 private:
  Coroutine MovePanels();
  uint64_t panelSequence = 0;
  int completedRound = 0;  ///< the last round the player's character completed
};
