#pragma once
#include "platform/core/Transform.h"

/// A public field of a part or object whose writes are reported to the watchers of the object's
/// transform, so that a system can keep a list of what was edited instead of comparing every
/// field every frame. Reads convert to the value; a write always reports, even of an equal value.
template <class T>
class Watched {
 public:
  /// `owner` is the address of the owner's transform pointer (set once the object exists).
  Watched(Transform* const* ownerTransform, T initial) : value(initial), owner(ownerTransform) {}
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched& other) { return *this = other.value; }
  Watched& operator=(const T& v) {
    value = v;
    if (Transform* t = *owner) t->ReportEdit();
    return *this;
  }

  operator const T&() const { return value; }
  const T& Get() const { return value; }

 private:
  T value;
  Transform* const* owner;
};
