#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Recycler.h"

/// Multicast list of callbacks. Raising it with no listener does nothing. Listeners added while it
/// is being raised are first called by the next raise; listeners removed while it is being raised
/// are not called again, even later in the same raise. A method added on an engine object (a part,
/// a game object) watches that object's lifetime: once it is destroyed it is never called again,
/// whether or not it removed itself.
template <class... Args>
class EventSlot {
  // A member pointer's bytes identify the method (two-word pointers on the Itanium ABI).
  using MethodId = std::array<unsigned char, 16>;

 public:
  using Handler = std::function<void(Args...)>;

  /// Adds a callback; the returned id removes it.
  uint64_t Add(Handler handler) { return AddKeyed(nullptr, MethodId{}, std::move(handler)); }

  /// Adds `method` on `owner`; removed again with Remove(owner, method).
  template <class T>
  uint64_t Add(T* owner, void (T::*method)(Args...)) {
    // Called through a plain function with the key's bytes, so that adding one allocates nothing
    // beyond the list's own growth.
    const uint64_t id = AddKeyed(owner, MethodKey(method), Handler(), &CallMethod<T>);
    if constexpr (std::is_base_of_v<Object, T>) {
      entries.back().life = static_cast<const Object*>(owner)->Token();
      entries.back().watched = true;
    }
    return id;
  }

  void Remove(uint64_t id) {
    for (auto& e : entries)
      if (e.id == id) e.live = false;
    Compact();
  }

  /// Removes one registration of `method` on `owner`, the most recent: one Remove undoes one Add,
  /// and a method added twice is still called once after a single Remove.
  template <class T>
  void Remove(T* owner, void (T::*method)(Args...)) {
    MethodId key = MethodKey(method);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (Live(*it) && it->owner == owner && it->method == key) {
        it->live = false;
        break;
      }
    }
    Compact();
  }

  void Clear() {
    for (auto& e : entries) e.live = false;
    Compact();
  }

  bool HasListeners() const {
    for (auto& e : entries)
      if (Live(e)) return true;
    return false;
  }
  int ListenerCount() const {
    int n = 0;
    for (auto& e : entries) n += Live(e) ? 1 : 0;
    return n;
  }
  template <class T>
  bool Contains(T* owner, void (T::*method)(Args...)) const {
    for (auto& e : entries)
      if (Live(e) && e.owner == owner && e.method == MethodKey(method)) return true;
    return false;
  }

  void Raise(Args... args) {
    ++depth;
    size_t n = entries.size();
    for (size_t i = 0; i < n; ++i) {
      if (!Live(entries[i])) continue;
      // Copies: the vector may grow during the call.
      if (Thunk thunk = entries[i].thunk) {
        const void* owner = entries[i].owner;
        const MethodId method = entries[i].method;
        thunk(owner, method, args...);
      } else {
        std::shared_ptr<Handler> h = entries[i].handler;
        (*h)(args...);
      }
    }
    --depth;
    Compact();
  }
  void operator()(Args... args) { Raise(args...); }

 private:
  using Thunk = void (*)(const void* owner, const MethodId& method, Args... args);
  struct Entry {
    uint64_t id;
    const void* owner;
    MethodId method;
    std::shared_ptr<Handler> handler;  ///< null for a method, which `thunk` calls
    Thunk thunk = nullptr;
    bool live;
    bool watched = false;         ///< the owner is an engine object whose lifetime `life` tracks
    std::weak_ptr<Object*> life;  ///< expires when the owner is destroyed
  };

  static bool Live(const Entry& e) { return e.live && !(e.watched && e.life.expired()); }

  template <class M>
  static MethodId MethodKey(M method) {
    static_assert(sizeof(M) <= sizeof(MethodId));
    MethodId id{};
    std::memcpy(id.data(), &method, sizeof(M));
    return id;
  }

  template <class T>
  static void CallMethod(const void* owner, const MethodId& key, Args... args) {
    void (T::*method)(Args...);
    std::memcpy(&method, key.data(), sizeof method);
    (static_cast<T*>(const_cast<void*>(owner))->*method)(args...);
  }

  uint64_t AddKeyed(const void* owner, MethodId method, Handler handler, Thunk thunk = nullptr) {
    entries.push_back({++nextId, owner, method,
                       thunk ? std::shared_ptr<Handler>() : std::make_shared<Handler>(std::move(handler)),
                       thunk, true});
    return nextId;
  }
  void Compact() {
    if (depth > 0) return;
    std::erase_if(entries, [](const Entry& e) { return !Live(e); });
  }

  std::vector<Entry, RecyclingAllocator<Entry>> entries;  // slots come and go with their objects
  uint64_t nextId = 0;
  int depth = 0;
};
