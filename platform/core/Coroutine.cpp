#include "platform/core/Coroutine.h"

#include "platform/core/Engine.h"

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
    p.predicate = std::move(*predicate);
    delete predicate;
    predicate = nullptr;
  }
}
