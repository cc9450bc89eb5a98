/*
 * Routes part attachment and activity changes to the engine; an object counts as active only while
 * its whole parent chain is.
 */
#include "platform/core/GameObject.h"

#include "platform/core/Engine.h"

GameObject::~GameObject() = default;

bool GameObject::ActiveInHierarchy() const {
  for (const Transform* t = transform; t; t = t->GetParent())
    if (!t->gameObject->activeSelf) return false;
  return true;
}

void GameObject::SetActive(bool value) {
  if (activeSelf == value) return;
  activeSelf = value;
  engine->ActivationChanged(this);
}

void GameObject::HierarchyChanged() {
  engine->ActivationChanged(this);
}

Component* GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject = this;
  // The first part attached must be the Transform: no transform is set yet, so it points to
  // itself.
  raw->transform = transform ? transform : dynamic_cast<Transform*>(raw);
  components.push_back(std::move(c));
  engine->ComponentAdded(raw);
  return raw;
}
