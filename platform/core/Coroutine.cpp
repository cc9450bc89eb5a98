#include "platform/core/Coroutine.h"

#include "platform/core/Engine.h"

namespace {

// Freed frames kept per size class, per thread; frames beyond the largest class, or beyond the
// kept count, go straight back to the heap. Off under AddressSanitizer, so it still sees a
// frame used after its end.
#if defined(__SANITIZE_ADDRESS__)
#define BRICKYARD_POOL_FRAMES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRICKYARD_POOL_FRAMES 0
#endif
#endif
#ifndef BRICKYARD_POOL_FRAMES
#define BRICKYARD_POOL_FRAMES 1
#endif
constexpr bool kPoolFrames = BRICKYARD_POOL_FRAMES != 0;
constexpr std::size_t kFrameGrain = 64;    // [bytes] size classes step by this
constexpr std::size_t kFrameClasses = 32;  // frames up to 2 KiB are kept
constexpr std::size_t kKeptPerClass = 64;

struct FramePool {
  void* kept[kFrameClasses][kKeptPerClass];
  std::size_t count[kFrameClasses] = {};
  FramePool() = default;
  FramePool(const FramePool&) = delete;
  FramePool& operator=(const FramePool&) = delete;
  ~FramePool() {
    for (std::size_t c = 0; c < kFrameClasses; ++c) {
      for (std::size_t i = 0; i < count[c]; ++i) ::operator delete(kept[c][i]);
      count[c] = 0;
    }
    closed = true;
  }
  bool closed = false;  // a frame ended after the thread's pool went uses the heap
};

thread_local FramePool framePool;

std::size_t FrameClass(std::size_t size) {
  return size == 0 ? 0 : (size - 1) / kFrameGrain;
}

}  // namespace

void* Coroutine::promise_type::operator new(std::size_t size) {
  const std::size_t c = FrameClass(size);
  if (!kPoolFrames || c >= kFrameClasses) return ::operator new(size);
  if (framePool.count[c] > 0) return framePool.kept[c][--framePool.count[c]];
  return ::operator new((c + 1) * kFrameGrain);
}

void Coroutine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  const std::size_t c = FrameClass(size);
  if (kPoolFrames && c < kFrameClasses && !framePool.closed && framePool.count[c] < kKeptPerClass) {
    framePool.kept[c][framePool.count[c]++] = frame;
    return;
  }
  ::operator delete(frame);
}

void WaitForSeconds::await_suspend(Coroutine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = Coroutine::WaitKind::GameTime;
  p.until = p.engine->time.time + static_cast<double>(seconds);
}

void WaitForSecondsRealtime::await_suspend(Coroutine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = Coroutine::WaitKind::RealTime;
  p.until = p.engine->time.unscaledTime + static_cast<double>(seconds);
}

void NextFrame::await_suspend(Coroutine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = Coroutine::WaitKind::Frame;
  p.frame = p.engine->time.frameCount;
}

void WaitUntil::await_suspend(Coroutine::Handle h) noexcept {
  auto& p = h.promise();
  p.wait = Coroutine::WaitKind::Until;
  if (predicate) {
    p.predicate = std::move(predicate->fn);
    delete predicate;
    predicate = nullptr;
  }
}
