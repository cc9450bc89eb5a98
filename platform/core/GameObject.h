#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Recycler.h"
#include "platform/core/Transform.h"
#include "platform/core/Watched.h"

/// A scene object: a name, tag, layer, active flag, a transform and its parts. Created and owned
/// by the Engine; destroy it through Engine::Destroy.
class GameObject final : public Object {
 public:
  std::string name;
  std::string tag = "Untagged";
  Watched<int> layer{&transform, 0};  ///< physics layer [0, 31]
  Transform* transform = nullptr;
  RecycledString fileId;  ///< id from the scene file this object came from (for references)

  Engine& GetEngine() const { return *engine; }

  bool ActiveSelf() const { return activeSelf; }
  /// Active and every ancestor active.
  bool ActiveInHierarchy() const;
  /// Shows or hides the object; parts of objects whose hierarchy activity changes get
  /// OnEnable / OnDisable (and Awake the first time they become active).
  void SetActive(bool value);
  bool IsDestroyed() const { return destroyed; }
  bool IsPendingDestroy() const { return pendingDestroy; }
  /// Survives scene loads (the object must be a root object).
  bool persistent = false;

  /// Creation number (engine-wide, increasing).
  uint64_t Serial() const { return serial; }

  bool CompareTag(const std::string& t) const { return tag == t; }

  template <class T>
  T* AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>();
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  /// Adds an already constructed part (used by the scene loader).
  Component* AddComponent(std::unique_ptr<Component> c) { return Attach(std::move(c)); }
  /// Room for `more` parts to be added (the scene loader knows how many come).
  void ReserveComponents(size_t more) { components.reserve(components.size() + more); }

  template <class T>
  T* GetComponent() const {
    for (auto& c : components)
      if (auto* t = ComponentCast<T>(c.get()); t && !c->destroying) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components)
      if (auto* t = ComponentCast<T>(c.get()); t && !c->destroying) out.push_back(t);
    return out;
  }
  /// Calls `visit` on every part of type T in order, as GetComponents lists them, without making
  /// the list (parts the visit adds are visited too).
  template <class T, class Visit>
  void ForEachComponent(Visit&& visit) const {
    for (size_t i = 0; i < components.size(); ++i)
      if (auto* t = ComponentCast<T>(components[i].get()); t && !components[i]->destroying) visit(*t);
  }
  /// This object first, then its ancestors.
  template <class T>
  T* GetComponentInParent() const {
    for (Transform* t = transform; t; t = t->GetParent())
      if (T* c = t->gameObject->GetComponent<T>()) return c;
    return nullptr;
  }
  /// This object first, then its descendants depth first.
  template <class T>
  T* GetComponentInChildren() const {
    if (T* c = GetComponent<T>()) return c;
    for (Transform* ch : transform->Children())
      if (T* c = ch->gameObject->GetComponentInChildren<T>()) return c;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out) const {
    for (auto* c : GetComponents<T>()) out.push_back(c);
    for (Transform* ch : transform->Children()) ch->gameObject->GetComponentsInChildren<T>(out);
  }
  /// The parts, the transform first; the list's storage is recycled like the parts themselves.
  using ComponentList =
      std::vector<std::unique_ptr<Component>, RecyclingAllocator<std::unique_ptr<Component>>>;
  const ComponentList& Components() const { return components; }

  ~GameObject() override;

 private:
  friend class Engine;
  friend class Transform;
  explicit GameObject(Engine* e) : engine(e) {}
  Component* Attach(std::unique_ptr<Component> c);
  void HierarchyChanged();

  Engine* engine;
  bool activeSelf = true;
  bool destroyed = false;
  bool pendingDestroy = false;
  bool wasActiveInHierarchy = true;
  size_t orderIndex = 0;  ///< slot in the engine's object list (kept by Engine::Compact)
  uint64_t serial = 0;    ///< creation number, orders the engine's hook lists
  ComponentList components;
};

template <class T>
T* Component::GetComponent() const {
  return gameObject->GetComponent<T>();
}
