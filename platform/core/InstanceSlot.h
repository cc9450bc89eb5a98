#pragma once
#include <typeinfo>

#include "platform/core/Object.h"

namespace instance_checks {
/// Logs which manager's slot was read while empty, then aborts.
[[noreturn]] void Missing(const std::type_info& type);
}  // namespace instance_checks

/// The static slot a per-level manager registers itself in. It reads like the Ref it is (null
/// once the manager is destroyed, so `Instance.Get()` and `if (Instance)` test for it); reaching
/// through an empty slot with `->` stops the run with the name of the missing manager, in every
/// build, where a null dereference would crash without saying why.
template <class T>
class InstanceSlot : public Ref<T> {
 public:
  InstanceSlot() = default;
  InstanceSlot& operator=(const Ref<T>& r) {
    Ref<T>::operator=(r);
    return *this;
  }
  T* operator->() const { return Required(); }
  T& operator*() const { return *Required(); }

 private:
  T* Required() const {
    T* p = this->Get();
    if (!p) instance_checks::Missing(typeid(T));
    return p;
  }
};
