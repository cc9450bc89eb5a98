#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"
#include "platform/render/SoundSynth.h"

class Engine;
class GameObject;
class Text;

/// Picks the moments for sound effects by watching the scene, so game code needs no sound calls:
/// the player's stack growing (pick-up) or emptying without a bump (delivery), hit and explosion
/// bursts, a round banner's text changing, and the player's character entering "Win" or "Lose".
/// The player's character is the object carrying a "PlayerController" part.
class SoundCues {
 public:
  /// Effects due this frame; `newBursts` are the burst kinds that appeared (SceneRenderer).
  std::vector<SoundEffect> Update(Engine& engine, const std::vector<std::string>& newBursts);

 private:
  static int CarriedBricks(const GameObject& character);

  Ref<GameObject> player;
  int carried = -1;
  std::string playerState;
  double lastBump = -10.0, lastPickUp = -10.0;
  std::unordered_map<const Text*, std::pair<Ref<Text>, std::string>> banners;
};
