/*
 * Hides the type of a callable behind a table of four function pointers and a 48-byte buffer.
 * Construction settles at compile time, per callable type, whether the callable lives in the
 * buffer or in a Recycler block, and points ops at the table made for that type. Calls, copies,
 * moves and destruction then go through ops, whose handlers recover the type. A null ops means
 * empty, and the buffer and heap pointer hold nothing usable then.
 */
#pragma once
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/core/Recycler.h"

/// A copyable callable like std::function that keeps callables of up to 48 bytes (a lambda with
/// a few references or Refs) in place instead of on the heap; larger ones go to recycled blocks.
/// Tweens' and delayed calls' callbacks are made all through play.
template <class Signature>
class SmallFunction;

namespace small_function {
template <class D>
inline constexpr bool kIsStdFunction = false;
template <class S>
inline constexpr bool kIsStdFunction<std::function<S>> = true;
}  // namespace small_function

template <class R, class... Args>
class SmallFunction<R(Args...)> {
  // Types that may hold nothing to call and can be tested with `!f`; a lambda is left out because
  // it always has a body.
  template <class D>
  static constexpr bool kCanBeEmpty =
      std::is_pointer_v<D> || std::is_member_pointer_v<D> || small_function::kIsStdFunction<D>;

 public:
  static constexpr std::size_t kInline = 48;  ///< [bytes] callables up to this size are kept in place

  SmallFunction() noexcept = default;
  SmallFunction(std::nullptr_t) noexcept {}
  // Stepping aside for SmallFunction itself leaves those arguments to the copy and move
  // constructors instead of wrapping one function in another.
  template <
      class F, class D = std::decay_t<F>,
      class = std::enable_if_t<!std::is_same_v<D, SmallFunction> && std::is_invocable_r_v<R, D&, Args...>>>
  SmallFunction(F&& f) {
    if constexpr (kCanBeEmpty<D>)
      if (!f) return;  // a null pointer or an empty std::function makes an empty one
    Emplace<D>(std::forward<F>(f));
  }
  SmallFunction(const SmallFunction& o) {
    if (o.ops) o.ops->copy(o, *this);
  }
  SmallFunction(SmallFunction&& o) noexcept { TakeFrom(o); }
  SmallFunction& operator=(const SmallFunction& o) {
    if (this != &o) {
      // Copying first means that a copy that throws leaves this function's old callable in place.
      SmallFunction copy(o);
      *this = std::move(copy);
    }
    return *this;
  }
  SmallFunction& operator=(SmallFunction&& o) noexcept {
    if (this != &o) {
      Reset();
      TakeFrom(o);
    }
    return *this;
  }
  SmallFunction& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }
  ~SmallFunction() { Reset(); }

  explicit operator bool() const noexcept { return ops != nullptr; }
  R operator()(Args... args) const {
    if (!ops) throw std::bad_function_call();
    return ops->call(*this, std::forward<Args>(args)...);
  }

 private:
  struct Ops {
    R (*call)(const SmallFunction&, Args&&...);
    void (*copy)(const SmallFunction& from, SmallFunction& to);
    void (*move)(SmallFunction& from, SmallFunction& to) noexcept;  ///< `from` is left without a callable
    void (*destroy)(SmallFunction&) noexcept;
  };

  // A lambda holding six 8-byte pointers is 48 bytes and stays in place; a seventh makes 56 and
  // goes to a block. A type whose move may throw also goes to a block, because Move is noexcept
  // and then just hands the pointer over.
  template <class D>
  static constexpr bool kFits =
      sizeof(D) <= kInline &&
      alignof(D) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<D>;

  template <class D>
  static D* Target(const SmallFunction& s) {
    if constexpr (kFits<D>)
      return std::launder(reinterpret_cast<D*>(const_cast<unsigned char*>(s.storage)));
    else
      return static_cast<D*>(s.heap);
  }

  // Expects an empty function: a callable already held would be overwritten without being
  // destroyed.
  template <class D, class F>
  void Emplace(F&& f) {
    if constexpr (kFits<D>) {
      ::new (static_cast<void*>(storage)) D(std::forward<F>(f));
    } else {
      void* block = Recycler::Allocate(sizeof(D));
      try {
        heap = ::new (block) D(std::forward<F>(f));
      } catch (...) {
        Recycler::Release(block, sizeof(D));
        throw;
      }
    }
    // Set last, so a constructor that throws leaves the function empty.
    ops = &kOps<D>;
  }

  template <class D>
  static R Call(const SmallFunction& s, Args&&... args) {
    return std::invoke(*Target<D>(s), std::forward<Args>(args)...);
  }
  template <class D>
  static void Copy(const SmallFunction& from, SmallFunction& to) {
    to.template Emplace<D>(*Target<D>(from));
  }
  template <class D>
  static void Move(SmallFunction& from, SmallFunction& to) noexcept {
    if constexpr (kFits<D>) {
      ::new (static_cast<void*>(to.storage)) D(std::move(*Target<D>(from)));
      // The moved-from object must be destroyed here, since clearing from.ops makes Reset skip it.
      Target<D>(from)->~D();
    } else {
      to.heap = from.heap;
    }
    to.ops = from.ops;
    from.ops = nullptr;
  }
  template <class D>
  static void Destroy(SmallFunction& s) noexcept {
    Target<D>(s)->~D();
    if constexpr (!kFits<D>) Recycler::Release(s.heap, sizeof(D));
  }
  template <class D>
  static constexpr Ops kOps = {&Call<D>, &Copy<D>, &Move<D>, &Destroy<D>};

  void TakeFrom(SmallFunction& o) noexcept {
    if (o.ops) o.ops->move(o, *this);
  }
  void Reset() noexcept {
    if (!ops) return;
    ops->destroy(*this);
    ops = nullptr;
  }

  union {
    alignas(std::max_align_t) unsigned char storage[kInline];
    void* heap;
  };
  const Ops* ops = nullptr;
};
