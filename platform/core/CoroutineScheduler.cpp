#include "platform/core/CoroutineScheduler.h"

#include <algorithm>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"

namespace {
// Tolerance for comparing accumulated frame times with a wait's end [s].
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

CoroutineScheduler::~CoroutineScheduler() {
  Clear();
}

uint64_t CoroutineScheduler::Start(Coroutine&& routine, Component* owner) {
  Coroutine::Handle h = routine.Release();
  if (!h) return 0;
  h.promise().engine = &engine;
  uint64_t id = ++nextId;
  entries.push_back({id, h, Ref<Component>(owner), owner});
  ++ticking;                      // keep indices stable while it runs
  Resume(entries.size() - 1, h);  // runs up to its first wait, as a sequence started mid-frame should
  --ticking;
  Compact();
  return id;
}

bool CoroutineScheduler::Ready(Coroutine::promise_type& p) const {
  switch (p.wait) {
    case Coroutine::WaitKind::None:
      return true;
    case Coroutine::WaitKind::GameTime:
      return engine.time.time + kTimeEpsilon >= p.until;
    case Coroutine::WaitKind::RealTime:
      return engine.time.unscaledTime + kTimeEpsilon >= p.until;
    case Coroutine::WaitKind::Frame:
      return engine.time.frameCount > p.frame;
    case Coroutine::WaitKind::Until:
      return !p.predicate || p.predicate();
  }
  return true;
}

void CoroutineScheduler::Tick() {
  ++ticking;
  size_t n = entries.size();
  for (size_t i = 0; i < n; ++i) {
    if (!entries[i].root) continue;
    if (!entries[i].owner) {
      Destroy(entries[i]);
      continue;
    }
    Coroutine::Handle leaf = entries[i].root;
    while (leaf.promise().child) leaf = leaf.promise().child;
    if (!Ready(leaf.promise())) continue;
    leaf.promise().wait = Coroutine::WaitKind::None;
    leaf.promise().predicate = nullptr;
    Resume(i, leaf);
  }
  --ticking;
  Compact();
}

void CoroutineScheduler::Resume(size_t index, Coroutine::Handle leaf) {
  entries[index].running = true;
  leaf.resume();
  // entries may have grown during the resume (index stays valid: no compaction while ticking).
  Entry& e = entries[index];
  e.running = false;
  if (e.root && (e.killRequested || e.root.done())) Destroy(e);
}

void CoroutineScheduler::Stop(uint64_t id) {
  for (auto& e : entries)
    if (e.id == id && e.root) Destroy(e);
  Compact();
}

void CoroutineScheduler::StopAll(const Component* owner) {
  for (auto& e : entries)
    if (e.ownerRaw == owner && e.root) Destroy(e);
  Compact();
}

void CoroutineScheduler::DropDead() {
  for (auto& e : entries)
    if (e.root && !e.owner) Destroy(e);
  Compact();
}

void CoroutineScheduler::Clear() {
  for (auto& e : entries)
    if (e.root) Destroy(e);
  Compact();
}

void CoroutineScheduler::Destroy(Entry& e) {
  if (e.running) {
    e.killRequested = true;  // never destroy a frame that is executing
    return;
  }
  // Destroying the root frame destroys the child it awaits (held by the awaiting expression).
  Coroutine::Handle h = std::exchange(e.root, {});
  if (h) h.destroy();
}

void CoroutineScheduler::Compact() {
  if (ticking > 0) return;
  std::erase_if(entries, [](const Entry& e) { return !e.root; });
}
