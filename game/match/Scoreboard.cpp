/*
 * Turns block counts into percent scores, podium placements and round changes. Awake sizes the
 * per-slot lists that later calls index, and countBlocksInBuild supplies the number the targets
 * come from. UpdateScore drives the rest: it stores the score, reorders the podium and, once the
 * target is reached, calls LevelController; for slot 0 it also moves to the next round, whose
 * target Percent works out.
 */
#include "game/match/Scoreboard.h"

#include <cmath>

#include "game/match/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/core/Mathf.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

void Scoreboard::Describe(TypeBuilder<Scoreboard>& t) {
  t.Field("playerScores", &Scoreboard::playerScores)
      .Field("podiumTransforms", &Scoreboard::podiumTransforms)
      .Field("spriteDisablePlayer", &Scoreboard::spriteDisablePlayer)
      .Field("scores", &Scoreboard::scores)
      .Field("podiumPlacements", &Scoreboard::podiumPlacements)
      .Field("idPlayerLevelComplete", &Scoreboard::idPlayerLevelComplete)
      .Field("countBlocks", &Scoreboard::countBlocks)
      .Field("countBlocksInRound", &Scoreboard::countBlocksInRound)
      .Field("round", &Scoreboard::round);
}

void Scoreboard::Awake() {
  Instance = Ref<Scoreboard>(this);
  scores.assign(4, 0);
  percentageText.assign(4, Ref<Text>());
  nameText.assign(4, Ref<Text>());
  podiumPlacements.assign(4, 0);
  round = 1;
  completedRound = 0;
  idPlayerLevelComplete.clear();
  idPlayerLevelComplete.reserve(4);  // filled at a round's end
}

void Scoreboard::Start() {
  Percent(false);
}

void Scoreboard::countBlocksInBuild(int value) {
  countBlocks = value;
  Percent(false);
}

void Scoreboard::Percent(bool isEvent) {
  static constexpr float kShares[] = {50.0f, 35.0f, 15.0f};
  if (round >= 1 && round <= 3) {
    // With 33 block slots the targets are 16, 11 and 4 (16.5, 11.55 and 4.95 cut down). Round 4
    // has no share of its own, so the target stays.
    float target = static_cast<float>(countBlocks) * kShares[round - 1] / 100.0f;
    countBlocksInRound = Mathf::TruncToInt(target);
  }
  for (size_t i = 0; i < playerScores.size() && i < 4; ++i) {
    // Placements go back to slot order, while the scores stay until the next report.
    podiumPlacements[i] = static_cast<int>(i);
    GameObject* panel = playerScores[i].Get();
    if (!panel) continue;
    Transform* countChild = panel->transform->GetChild(0);
    Transform* nameChild = panel->transform->GetChild(1);
    percentageText[i] = Ref<Text>(countChild ? countChild->gameObject->GetComponent<Text>() : nullptr);
    if (Text* t = percentageText[i].Get()) t->text = "0/" + std::to_string(countBlocksInRound);
    nameText[i] = Ref<Text>(nameChild ? nameChild->gameObject->GetComponent<Text>() : nullptr);
  }
  if (isEvent) eventUpdateSlider.Raise();
}

float Scoreboard::RoundedShareTimesTen(int numBlock, int target) {
  // A target of 0 would divide by zero; every count then stands at the full share.
  if (target == 0) return 1000.0f;
  // 1 block of 3 gives 333.33, so 333 (33.3 %). A half such as 12.5 lies between 12 and 13 and
  // becomes 12; 13.5 becomes 14.
  float x = static_cast<float>(numBlock) / static_cast<float>(target) * 100.0f * 10.0f;
  double xd = static_cast<double>(x);
  double frac = xd - std::trunc(xd);
  double r;
  if (frac == 0.5 || frac == -0.5) {
    double lo = std::floor(xd), hi = std::ceil(xd);
    r = std::fmod(lo, 2.0) == 0.0 ? lo : hi;  // exact halves go to the even neighbour
  } else {
    r = xd >= 0 ? std::floor(xd + 0.5) : std::ceil(xd - 0.5);
  }
  return static_cast<float>(r);
}

void Scoreboard::UpdateScore(int playerIndex, int numBlock) {
  if (playerIndex < 0 || playerIndex >= static_cast<int>(scores.size())) return;
  float share = RoundedShareTimesTen(numBlock, countBlocksInRound) / 10.0f;
  // Reported scores stay at 0 or above, which leaves the negative numbers to DisablePlayer.
  if (share < 0) share = 0;
  scores[static_cast<size_t>(playerIndex)] = Mathf::TruncToInt(share);
  if (Text* t = percentageText[static_cast<size_t>(playerIndex)].Get())
    t->text = std::to_string(numBlock) + "/" + std::to_string(countBlocksInRound);
  UpdatePlace();
  // The block count itself decides whether the target is reached, not the rounded percent.
  if (numBlock < countBlocksInRound) return;
  if (playerIndex != 0) {
    // An opponent may report again after reaching the target; it counts once a round.
    for (int id : idPlayerLevelComplete)
      if (id == playerIndex) return;
    idPlayerLevelComplete.push_back(playerIndex);
    LevelController::Instance->NextRound(false, playerIndex);
    return;
  }
  // With a target of 0 every report, including the ones the round's own events send back,
  // reaches it again: such a round ends once, or the events would recurse without end.
  if (countBlocksInRound == 0 && completedRound == round) return;
  // Marked before the calls below, because a report they send back has to find the round already
  // completed.
  completedRound = round;
  LevelController::Instance->NextRound(true, 0);
  // The list is still filled during NextRound above; listeners of eventNextRound find it empty.
  idPlayerLevelComplete.clear();
  eventNextRound.Raise();
  if (round < 4) {
    ++round;
    Percent(true);
  }
}

void Scoreboard::UpdatePlace() {
  const size_t n = scores.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      // Slot i gives up its placement to a higher score that stands behind it. Scores 10, 30, 0, 0
      // with placements 0, 1, 2, 3 end as 1, 0, 2, 3; two equal scores do not swap.
      if (podiumPlacements[j] >= podiumPlacements[i] && scores[i] < scores[j])
        std::swap(podiumPlacements[i], podiumPlacements[j]);
    }
  // One panel sequence runs at a time; the older one would otherwise go on starting moves beside
  // the new one.
  if (panelSequence) StopCoroutine(panelSequence);
  panelSequence = StartCoroutine(MovePanels());
}

Coroutine Scoreboard::MovePanels() {
  for (size_t i = 0; i < playerScores.size() && i < 4; ++i) {
    GameObject* panel = playerScores[i].Get();
    int placement = podiumPlacements[i];
    GameObject* anchor = placement >= 0 && placement < static_cast<int>(podiumTransforms.size())
                             ? podiumTransforms[static_cast<size_t>(placement)].Get()
                             : nullptr;
    if (panel && anchor) {
      Vector3 to = anchor->transform->GetPosition();
      to.z = 0;
      GetEngine().tweens.Move(panel->transform, to, 1.0f, {.unscaled = true, .id = "Scores"});
    }
    // Panels start one frame apart, and each reads its placement at its own turn.
    co_await NextFrame();
  }
}

void Scoreboard::DisablePlayer(int playerID) {
  if (playerID < 0 || playerID >= static_cast<int>(scores.size())) return;
  if (static_cast<size_t>(playerID) < playerScores.size()) {
    if (GameObject* panel = playerScores[static_cast<size_t>(playerID)].Get()) {
      if (Image* img = panel->GetComponent<Image>()) img->sprite = spriteDisablePlayer;
      if (Transform* d = panel->transform->Find("Disable")) d->gameObject->SetActive(true);
    }
  }
  // Rounds 1, 2 and 3 give -3, -2 and -1: below any reported score, and higher the later the
  // character dropped out.
  scores[static_cast<size_t>(playerID)] = round - 4;
}

float Scoreboard::GetPercentPlayer(int numOfGrains) const {
  return RoundedShareTimesTen(numOfGrains, countBlocksInRound) / 10.0f;
}

std::string Scoreboard::GetWinner() const {
  for (size_t i = 0; i < podiumPlacements.size(); ++i)
    if (podiumPlacements[i] == 0) {
      Text* t = i < nameText.size() ? nameText[i].Get() : nullptr;
      return t ? t->text : std::string();
    }
  return {};
}

void Scoreboard::StopCoroutines() {
  StopAllCoroutines();
  // Zero stands for no sequence, so UpdatePlace does not try to stop one that is gone.
  panelSequence = 0;
}
