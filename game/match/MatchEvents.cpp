/*
 * Holds match events between the code that raises them and the listener that takes them. Raise
 * drops the event while the engine has no buffer; Of is what adds one.
 */
#include "game/match/MatchEvents.h"

#include <utility>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

MatchEvents& MatchEvents::Of(Engine& engine) {
  if (MatchEvents* events = engine.GetSystem<MatchEvents>()) return *events;
  return *engine.AddSystem(std::make_unique<MatchEvents>());
}

void MatchEvents::Raise(Engine& engine, MatchEvent::Kind kind, GameObject* character) {
  MatchEvents* events = engine.GetSystem<MatchEvents>();
  if (!events) return;
  // A listener that stopped taking must not make the buffer grow without end.
  constexpr size_t kMaxPending = 4096;
  // At 4096 waiting events the oldest one goes, so the newest are kept.
  if (events->pending.size() >= kMaxPending) events->pending.erase(events->pending.begin());
  events->pending.push_back({kind, Ref<GameObject>(character)});
}

std::vector<MatchEvent> MatchEvents::Take() {
  return std::exchange(pending, {});
}
