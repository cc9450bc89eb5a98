/*
 * Turns a physics trigger contact into OnPlayerEnter, passing along the PlayerInventory found on
 * the collider's object.
 */
#include "game/bricks/StairsTrigger.h"

#include "game/bricks/PlayerInventory.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"

void StairsTrigger::Enter(GameObject& other) {
  // An object without a PlayerInventory raises nothing.
  if (PlayerInventory* character = other.GetComponent<PlayerInventory>()) OnPlayerEnter.Raise(character);
}

void StairsTrigger::OnTriggerEnter(Collider& other) {
  Enter(*other.gameObject);
}
