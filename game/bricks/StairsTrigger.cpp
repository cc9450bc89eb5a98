#include "game/bricks/StairsTrigger.h"

#include "game/bricks/PlayerInventory.h"
#include "platform/core/GameObject.h"

void StairsTrigger::Enter(GameObject& other) {
  if (PlayerInventory* character = other.GetComponent<PlayerInventory>()) OnPlayerEnter.Raise(character);
}

// interim: the physics parts (colliders) are not in the tree yet.
void StairsTrigger::OnTriggerEnter(Collider& /*other*/) {}
