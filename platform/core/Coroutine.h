#pragma once
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/core/SmallFunction.h"

class Engine;

/// A timed sequence written as a C++20 coroutine:
///
///   Coroutine Builder::Fly() {
///     co_await WaitForSeconds(0.1f);    // game time (scaled)
///     co_await WaitForSecondsRealtime(1); // unscaled time
///     co_await NextFrame();
///     co_await WaitUntil([&] { return done; });
///     co_await OtherSequence();           // runs it to its end
///   }
///
/// Start it with Component::StartCoroutine; it runs at once up to its first wait, is resumed from
/// the frame loop (after Update) and ends when its owner's object is destroyed.
class Coroutine {
 public:
  enum class WaitKind { None, GameTime, RealTime, Frame, Until };

  struct promise_type {
    Engine* engine = nullptr;
    WaitKind wait = WaitKind::None;
    double until = 0;
    int64_t frame = 0;
    SmallFunction<bool()> predicate;
    std::coroutine_handle<promise_type> child;  ///< sequence this one is awaiting
    std::coroutine_handle<> continuation;       ///< parent to resume when this one ends

    // Frames come from a small per-thread pool: sequences start and end all through a match.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;

    Coroutine get_return_object() {
      return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        auto& p = h.promise();
        if (p.continuation) {
          auto parent = std::coroutine_handle<promise_type>::from_address(p.continuation.address());
          parent.promise().child = {};
          return p.continuation;
        }
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Coroutine() = default;
  explicit Coroutine(Handle h) : handle(h) {}
  Coroutine(Coroutine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
  Coroutine& operator=(Coroutine&& o) noexcept {
    if (this != &o) {
      if (handle) handle.destroy();
      handle = std::exchange(o.handle, {});
    }
    return *this;
  }
  Coroutine(const Coroutine&) = delete;
  Coroutine& operator=(const Coroutine&) = delete;
  ~Coroutine() {
    if (handle) handle.destroy();
  }

  /// Hands the frame over (to the scheduler).
  Handle Release() { return std::exchange(handle, {}); }

  /// Sets aside frames for `count` more sequences like `sample` (made for the purpose, not
  /// started; it is dropped here), for a scene that will run many of them at once in play: its
  /// frame was the last one made on this thread, which tells the size.
  static void ReserveLike(Coroutine sample, std::size_t count);

  // Awaiting a Coroutine runs it (at once, up to its first wait) and resumes the awaiting one when
  // it ends.
  bool await_ready() const noexcept { return !handle || handle.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept {
    handle.promise().engine = parent.promise().engine;
    handle.promise().continuation = parent;
    parent.promise().child = handle;
    return handle;
  }
  void await_resume() const noexcept {}

 private:
  Handle handle;
};

/// Base of the wait awaitables: suspends and records what the scheduler must wait for.
struct CoroutineWait {
  bool await_ready() const noexcept { return false; }
  void await_resume() const noexcept {}
};

/// Waits `seconds` of game time (scaled by the time scale).
struct WaitForSeconds : CoroutineWait {
  explicit WaitForSeconds(float s) : seconds(s) {}
  void await_suspend(Coroutine::Handle h) const noexcept;
  float seconds;
};

/// Waits `seconds` of unscaled time.
struct WaitForSecondsRealtime : CoroutineWait {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  void await_suspend(Coroutine::Handle h) const noexcept;
  float seconds;
};

/// Waits until the next frame.
struct NextFrame : CoroutineWait {
  void await_suspend(Coroutine::Handle h) const noexcept;
};

/// Waits until the predicate holds; tested once per frame.
/// g++ 12 may destroy the temporaries of a co_await expression twice (the sanitizer build shows a
/// captured shared_ptr released once too often). So this awaitable is trivially destructible, the
/// predicate lives on the heap until the sequence takes it over, and a temporary predicate must be
/// trivially destructible too: capture by reference or Ref, or name the predicate first
/// (`auto ready = [flag] { ... }; co_await WaitUntil(ready);`).
struct WaitUntil : CoroutineWait {
  /// The predicate until the sequence takes it over, in a recycled block.
  struct Held : RecycledStorage {
    SmallFunction<bool()> fn;
  };
  template <class F>
  explicit WaitUntil(F&& p) : predicate(new Held{{}, SmallFunction<bool()>(std::forward<F>(p))}) {
    static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
                  "name a predicate whose captures have destructors before awaiting it");
  }
  void await_suspend(Coroutine::Handle h) noexcept;
  Held* predicate;
};
