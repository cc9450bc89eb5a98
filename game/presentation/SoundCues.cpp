/*
 * Folds one frame's events into flags, then turns the flags into effects, so five bumps in a frame
 * give one bump sound. The two stored times carry over between frames.
 */
#include "game/presentation/SoundCues.h"

#include "game/characters/PlayerController.h"
#include "platform/core/GameObject.h"

bool SoundCues::IsPlayer(const GameObject* character) {
  // A null or destroyed character counts as not the player.
  return character && !character->IsDestroyed() && character->GetComponent<PlayerController>() != nullptr;
}

std::vector<SoundEffect> SoundCues::For(const std::vector<MatchEvent>& events, double now) {
  bool explosion = false, bump = false, pickUp = false, delivery = false, win = false, lose = false,
       banner = false;
  for (const MatchEvent& e : events) {
    const bool player = IsPlayer(e.character.Get());
    switch (e.kind) {
      case MatchEvent::Kind::PickUp:
        pickUp |= player;
        break;
      case MatchEvent::Kind::Delivery:
        delivery |= player;
        break;
      case MatchEvent::Kind::Drop:
        break;  // the bump that caused it, or the loss, has its own sound
      case MatchEvent::Kind::Bump:
        bump = true;
        break;
      case MatchEvent::Kind::Demolition:
        explosion = bump = true;
        break;
      case MatchEvent::Kind::RoundBanner:
        banner = true;
        break;
      case MatchEvent::Kind::Win:  // every winner gets the win effect, whose sparks sound as a bump
        win |= player;
        bump = true;
        break;
      case MatchEvent::Kind::Lose:
        lose |= player;
        break;
    }
  }
  std::vector<SoundEffect> out;
  if (explosion) out.push_back(SoundEffect::Explosion);
  if (bump) {
    out.push_back(SoundEffect::Bump);
    lastBump = now;
  }
  // Only a pick-up that sounds moves lastPickUp, so pick-ups every 0.02 s sound at 0, 0.06 and
  // 0.12 instead of being held off for good.
  if (pickUp && now - lastPickUp > 0.05) {
    out.push_back(SoundEffect::PickUp);
    lastPickUp = now;
  }
  // Must follow the bump step: a bump in this same frame has just set lastBump to now, which makes
  // the difference 0 and mutes the delivery.
  if (delivery && now - lastBump > 0.5) out.push_back(SoundEffect::Delivery);
  if (win) out.push_back(SoundEffect::Win);
  if (lose) out.push_back(SoundEffect::Lose);
  if (banner) out.push_back(SoundEffect::RoundBanner);
  return out;
}
