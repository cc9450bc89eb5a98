#pragma once
#include <memory>

/// Base of everything that can be destroyed while others still refer to it (objects and
/// components). Holders keep a Ref, never a raw pointer across frames.
class Object {
 public:
  Object() : lifeToken(std::make_shared<Object*>(this)) {}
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

/// Weak handle: reads as null once the object it names has been destroyed, so no code ever
/// follows a dangling pointer.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr(p), token(p ? static_cast<const Object*>(p)->Token() : std::weak_ptr<Object*>()) {}
  template <class U>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.Get())) {}

  T* Get() const { return token.expired() ? nullptr : ptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  void Reset() { *this = Ref(); }

 private:
  T* ptr = nullptr;
  std::weak_ptr<Object*> token;
};
