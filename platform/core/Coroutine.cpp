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
// Frames kept per class: enough for every building of a scene showing its pieces at once.
constexpr std::size_t kKeptPerClass = 512;

struct FreeFrame {
  FreeFrame* next;
};

struct FramePool {
  FreeFrame* head[kFrameClasses] = {};
  std::size_t count[kFrameClasses] = {};
  FramePool() = default;
  FramePool(const FramePool&) = delete;
  FramePool& operator=(const FramePool&) = delete;
  ~FramePool() {
    for (FreeFrame*& h : head)
      while (h) {
        FreeFrame* f = h;
        h = f->next;
        ::operator delete(f);
      }
    closed = true;
  }
  bool closed = false;  // a frame ended after the thread's pool went uses the heap
};

thread_local FramePool framePool;
thread_local std::size_t lastFrameSize = 0;  // what the latest frame on this thread asked for

std::size_t FrameClass(std::size_t size) {
  return size == 0 ? 0 : (size - 1) / kFrameGrain;
}

}  // namespace

void* Coroutine::promise_type::operator new(std::size_t size) {
  lastFrameSize = size;
  const std::size_t c = FrameClass(size);
  if (!kPoolFrames || c >= kFrameClasses) return ::operator new(size);
  if (FreeFrame* f = framePool.head[c]) {
    framePool.head[c] = f->next;
    --framePool.count[c];
    return f;
  }
  return ::operator new((c + 1) * kFrameGrain);
}

void Coroutine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  const std::size_t c = FrameClass(size);
  if (kPoolFrames && c < kFrameClasses && !framePool.closed && framePool.count[c] < kKeptPerClass) {
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = framePool.head[c];
    framePool.head[c] = f;
    ++framePool.count[c];
    return;
  }
  ::operator delete(frame);
}

void Coroutine::ReserveLike(Coroutine sample, std::size_t count) {
  const std::size_t c = FrameClass(lastFrameSize);
  sample = Coroutine();  // its frame goes back to the pool first
  if (!kPoolFrames || c >= kFrameClasses || framePool.closed) return;
  for (std::size_t added = 0; added < count && framePool.count[c] < kKeptPerClass; ++added) {
    auto* f = static_cast<FreeFrame*>(::operator new((c + 1) * kFrameGrain));
    f->next = framePool.head[c];
    framePool.head[c] = f;
    ++framePool.count[c];
  }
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
