#include "game/bricks/PlayerInventory.h"

#include <algorithm>

#include "game/bricks/BricksField.h"
#include "game/bricks/ColorsController.h"
#include "game/match/MatchEvents.h"
#include "game/match/Scoreboard.h"
#include "game/state/CharacterState.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

void PlayerInventory::Start() {
  Init();
  if (Scoreboard* board = Scoreboard::Instance.Get()) {
    board->eventNextRound.Add(this, &PlayerInventory::NextRound);
    board->eventUpdateSlider.Add(this, &PlayerInventory::UpdateSlider);
    subscribedTo = Ref<Scoreboard>(board);
  }
}

void PlayerInventory::OnDisable() {
  if (Scoreboard* board = subscribedTo.Get()) {
    board->eventNextRound.Remove(this, &PlayerInventory::NextRound);
    board->eventUpdateSlider.Remove(this, &PlayerInventory::UpdateSlider);
  }
  subscribedTo.Reset();
}

void PlayerInventory::Init() {
  _bricks.clear();
  // A stack's storage is kept from the first time it reaches a height; set it aside up front.
  _bricks.reserve(kStackRoom);
  Transform* anchor = _bricksTowerTransform ? _bricksTowerTransform.Get() : transform;
  anchor->ReserveChildren(anchor->ChildCount() + kStackRoom);
  std::shared_ptr<Material> body = GetMaterial();
  if (body) _color = body->color;
  ColorsController::WriteDimColor(body.get(), _color);
}

std::shared_ptr<Material> PlayerInventory::GetMaterial() const {
  return _playerRenderer ? _playerRenderer->GetMaterial() : nullptr;
}

void PlayerInventory::AddBrick(Brick* brick) {
  if (!brick) {
    Log::Error("Brick is null");
    return;
  }
  Transform* anchor = _bricksTowerTransform ? _bricksTowerTransform.Get() : transform;
  brick->transform->SetParent(anchor, true);
  // Stacked along the world's up axis as it is now; from here on the brick rides on the anchor.
  const float n = static_cast<float>(_bricks.size());
  brick->transform->SetPosition(anchor->GetPosition() + Vector3(0.0f, kBrickHeight * n, 0.0f));
  brick->transform->SetLocalEulerAngles(Vector3::Zero());
  _bricks.emplace_back(brick);
  brick->SetCarried(true);
  ++tally.pickedUp;
  MatchEvents::Raise(GetEngine(), MatchEvent::Kind::PickUp, gameObject);
}

Brick* PlayerInventory::RemoveBrick() {
  if (_bricks.empty()) return nullptr;
  Ref<Brick> top = _bricks.back();
  _bricks.pop_back();
  if (Brick* brick = top.Get()) brick->SetCarried(false);
  return top.Get();
}

std::vector<Ref<Brick>> PlayerInventory::GetBrick() {
  std::vector<Ref<Brick>> out;
  HandOverBricks(out);
  return out;
}

void PlayerInventory::HandOverBricks(std::vector<Ref<Brick>>& out) {
  for (const Ref<Brick>& ref : _bricks)
    if (Brick* brick = ref.Get()) brick->SetCarried(false);
  out.assign(_bricks.begin(), _bricks.end());
  _bricks.clear();
}

void PlayerInventory::Build() {
  numBuildBlock += 1;
  // The scoreboard may end the round inside this call and compare countBricks between
  // characters, so the delivered count grows only afterwards.
  if (Scoreboard* board = Scoreboard::Instance.Get()) board->UpdateScore(playerId, numBuildBlock);
  countBricks += 1;
}

void PlayerInventory::NextRound() {
  Scoreboard* board = Scoreboard::Instance.Get();
  if (!board) return;
  numBuildBlock = std::max(0, numBuildBlock - board->countBlocksInRound);
  board->UpdateScore(playerId, numBuildBlock);
}

void PlayerInventory::UpdateSlider() {
  if (Scoreboard* board = Scoreboard::Instance.Get()) board->UpdateScore(playerId, numBuildBlock);
}

void PlayerInventory::Fail() {
  if (CharacterState* state = GetComponent<CharacterState>()) state->Fail();
  ++tally.knockDowns;
  // Dropped whether or not the character fell again (a guarded character still loses its stack).
  DropBricks(true);
}

void PlayerInventory::Lose() {
  if (Scoreboard* board = Scoreboard::Instance.Get()) board->DisablePlayer(playerId);
  if (BricksField* field = BricksField::Instance.Get()) field->DestroyBrickColor(_color);
  // No settling here: these bricks stay loose until somebody runs into one.
  DropBricks(false);
}

void PlayerInventory::DropBricks(bool settle) {
  ColorsController* palette = ColorsController::Instance.Get();
  std::shared_ptr<Material> neutral = palette ? palette->GetDefaultMaterial() : nullptr;
  BricksField* field = BricksField::Instance.Get();
  if (!_bricks.empty()) MatchEvents::Raise(GetEngine(), MatchEvent::Kind::Drop, gameObject);
  for (const Ref<Brick>& ref : _bricks) {
    Brick* brick = ref.Get();
    if (!brick) continue;
    brick->transform->SetParent(nullptr, true);
    brick->SetCarried(false);
    brick->SetLoose();
    // Owned by this character: it ends with the character, leaving the brick loose.
    if (settle) StartCoroutine(brick->DisablePhysics());
    brick->SetMaterial(neutral);
    if (field) brick->OnPickUp.Add(field, &BricksField::PickUpBrick);
    ++tally.dropped;
  }
  _bricks.clear();
}
