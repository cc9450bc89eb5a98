#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Coroutine.h"
#include "platform/core/Object.h"

class Component;

/// Runs the timed sequences of one engine. Each sequence belongs to a component; it is dropped
/// (its frame destroyed, locals released) when that component or its object is destroyed.
class CoroutineScheduler {
 public:
  explicit CoroutineScheduler(Engine& e) : engine(e) {
    entries.reserve(512);  // a round's end starts a sequence for each piece it shows
  }
  ~CoroutineScheduler();
  CoroutineScheduler(const CoroutineScheduler&) = delete;
  CoroutineScheduler& operator=(const CoroutineScheduler&) = delete;

  uint64_t Start(Coroutine&& routine, Component* owner);
  void Stop(uint64_t id);
  void StopAll(const Component* owner);
  /// Resumes every sequence whose wait is over. Called once per frame after Update.
  void Tick();
  /// Drops every sequence whose owner has been destroyed.
  void DropDead();
  void Clear();
  int Count() const { return static_cast<int>(entries.size()); }

 private:
  struct Entry {
    uint64_t id;
    Coroutine::Handle root;
    Ref<Component> owner;
    const Component* ownerRaw;
    bool running = false;        ///< its frame is executing right now
    bool killRequested = false;  ///< stopped from inside itself: destroyed once it suspends
  };
  void Resume(size_t index, Coroutine::Handle leaf);
  bool Ready(Coroutine::promise_type& p) const;
  void Destroy(Entry& e);
  void Compact();

  Engine& engine;
  std::vector<Entry> entries;
  uint64_t nextId = 0;
  int ticking = 0;
};
