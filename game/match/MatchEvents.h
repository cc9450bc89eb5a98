#pragma once
#include <memory>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/core/Object.h"

class Engine;
class GameObject;

/// Something that happened in the match that players see or hear.
struct MatchEvent {
  enum class Kind {
    PickUp,       ///< a brick joined a character's stack
    Delivery,     ///< a character's stack left its back for the build site
    Drop,         ///< a character's stack fell off (knocked down or out of the match)
    Bump,         ///< a character was knocked down (by an obstacle or a character carrying more)
    Demolition,   ///< a landmark was blown apart
    RoundBanner,  ///< the round banner shows the next round
    Win,
    Lose,
  };
  Kind kind = Kind::PickUp;
  Ref<GameObject> character;  ///< who it happened to; empty for the site and banner events
};

/// The match's events, raised where they happen and buffered through the frame like contacts;
/// the presentation takes them after the frame's logic. The rules never read them back. Until a
/// listener adds the buffer to the engine (headless runs have none), raising costs nothing.
class MatchEvents : public EngineSystem {
 public:
  /// The engine's buffer, added on first use.
  static MatchEvents& Of(Engine& engine);
  static void Raise(Engine& engine, MatchEvent::Kind kind, GameObject* character = nullptr);

  /// Every event since the last call, in the order raised.
  std::vector<MatchEvent> Take();

 private:
  std::vector<MatchEvent> pending;
};
