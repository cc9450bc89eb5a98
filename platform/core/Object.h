#pragma once
#include <memory>
#include <typeinfo>

#include "platform/core/Recycler.h"

/// Base of everything that can be destroyed while others still refer to it (objects and
/// components). Holders keep a Ref, never a raw pointer across frames. Objects and their tokens
/// live in recycled blocks: play makes and removes them all the time.
class Object : public RecycledStorage {
 public:
  Object() : lifeToken(std::allocate_shared<Object*>(RecyclingAllocator<Object*>(), this)) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  /// The token a Ref watches; reset when the object dies.
  std::weak_ptr<Object*> Token() const { return lifeToken; }

 protected:
  friend class Engine;
  /// Makes every Ref to this object read as null from now on (the memory stays until deletion).
  void Expire() { lifeToken.reset(); }

 private:
  std::shared_ptr<Object*> lifeToken;
};

namespace ref_checks {
/// Logs which type a reference named and whether it was empty or its object destroyed, then aborts.
[[noreturn]] void FailedAccess(const std::type_info& type, bool destroyed);
}  // namespace ref_checks

/// Weak handle: reads as null once the object it names has been destroyed, so no code ever
/// follows a dangling pointer. Dereferencing one that reads as null stops a debug build at once,
/// naming the type, instead of failing somewhere later.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr(p), token(p ? static_cast<const Object*>(p)->Token() : std::weak_ptr<Object*>()) {}
  template <class U>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.Get())) {}

  T* Get() const { return token.expired() ? nullptr : ptr; }
  T* operator->() const { return Checked(); }
  T& operator*() const { return *Checked(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  void Reset() { *this = Ref(); }

 private:
  T* Checked() const {
#ifndef NDEBUG
    T* p = Get();
    if (!p) ref_checks::FailedAccess(typeid(T), ptr != nullptr);
    return p;
#else
    return Get();
#endif
  }

  T* ptr = nullptr;
  std::weak_ptr<Object*> token;
};
