/*
 * Applies a physics contact to the characters involved: OnCollisionEnter passes the other object
 * to Bump, which knocks a character down through its inventory, raises a Bump event for the one
 * that fell and shows a hit effect at this character's position.
 */
#include "game/characters/PlayerCollision.h"

#include "game/bricks/PlayerInventory.h"
#include "game/building/EffectsManager.h"
#include "game/match/MatchEvents.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collision.h"

void PlayerCollision::OnCollisionEnter(const Collision& collision) {
  if (collision.gameObject) Bump(*collision.gameObject);
}

void PlayerCollision::Bump(GameObject& other) {
  PlayerInventory* own = GetComponent<PlayerInventory>();
  if (other.CompareTag("Obstacle")) {
    if (own) own->Fail();
    MatchEvents::Raise(GetEngine(), MatchEvent::Kind::Bump, gameObject);
    EffectsManager::Instance->SpawnHit(transform->GetPosition());
  }
  PlayerInventory* theirs = other.GetComponent<PlayerInventory>();
  // Each of the two characters hears the contact, so each counts it once.
  if (theirs && own) ++own->tally.bumps;
  // Only the heavier side acts: with 5 bricks against 3 this call fells the other, while the
  // other's own call finds 5 < 3 false.
  if (theirs && own && theirs->_bricks.size() < own->_bricks.size()) {
    theirs->Fail();
    MatchEvents::Raise(GetEngine(), MatchEvent::Kind::Bump, &other);
    EffectsManager::Instance->SpawnHit(transform->GetPosition());
  }
}
