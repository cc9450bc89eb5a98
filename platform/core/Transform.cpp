/*
 * Composes local position, rotation and scale up the parent chain to give world values, and undoes
 * that chain to turn world values into local ones. World values are not cached, so reading one
 * walks to the root. Setters end in Touch, which stamps a new version and tells the watchers in
 * the subtree. The watchedBelow counts let that walk skip branches without watchers, so
 * re-parenting and watcher changes must keep them right on every ancestor.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include "platform/core/GameObject.h"

Vector3 Transform::GetPosition() const {
  return parent ? parent->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vector3 p) {
  localPosition = parent ? parent->InverseTransformPoint(p) : p;
  Touch();
}

Quaternion Transform::GetRotation() const {
  return parent ? (parent->GetRotation() * localRotation).Normalized() : localRotation;
}

void Transform::SetRotation(Quaternion q) {
  localRotation = parent ? (parent->GetRotation().Inverse() * q).Normalized() : q.Normalized();
  Touch();
}

Vector3 Transform::GetLossyScale() const {
  return parent ? Vector3::Scale(parent->GetLossyScale(), localScale) : localScale;
}

// Scales, rotates, then translates at each level: with scale 2, no rotation and localPosition x =
// 1, local x = 3 becomes 2 * 3 + 1 = 7 in the parent's space.
Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 p = localPosition + localRotation * Vector3::Scale(localScale, local);
  return parent ? parent->TransformPoint(p) : p;
}

// Undoes the levels from the root down: with scale 2 and localPosition x = 1, a parent-space x = 7
// gives (7 - 1) / 2 = 3. An axis scaled to 0 yields 0 instead of a division by zero.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 p = parent ? parent->InverseTransformPoint(world) : world;
  Vector3 r = localRotation.Inverse() * (p - localPosition);
  auto safeDiv = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
  return {safeDiv(r.x, localScale.x), safeDiv(r.y, localScale.y), safeDiv(r.z, localScale.z)};
}

void Transform::LookAt(Vector3 target, Vector3 up) {
  Vector3 dir = target - GetPosition();
  if (dir.SqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(dir, up));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent) return;
  if (newParent && (newParent == this || newParent->IsChildOf(this))) return;
  // Read before the parent changes, since these values come through the old chain.
  Vector3 wp = GetPosition();
  Quaternion wr = GetRotation();
  Vector3 ws = GetLossyScale();
  // The subtree's watchers move from the old ancestors' counts to the new ones'.
  if (parent) {
    if (watchedBelow) parent->CountWatchers(-watchedBelow);
    std::erase(parent->children, this);
  }
  parent = newParent;
  if (parent) {
    parent->children.push_back(this);
    if (watchedBelow) parent->CountWatchers(watchedBelow);
  }
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    // A world scale of 2 under a parent of world scale 4 becomes a local scale of 0.5.
    Vector3 ps = parent ? parent->GetLossyScale() : Vector3::One();
    auto safeDiv = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    localScale = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
  }
  // Needed in both cases: localScale was written directly above, and with local values kept no
  // setter has run.
  Touch();
  gameObject->HierarchyChanged();
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
  return children[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view name) const {
  size_t slash = name.find('/');
  std::string_view head = name.substr(0, slash);
  for (Transform* c : children) {
    if (c->gameObject->name == head) {
      if (slash == std::string_view::npos) return c;
      // With several children of the same name, a failed search below one goes on to the next.
      if (Transform* deeper = c->Find(name.substr(slash + 1))) return deeper;
    }
  }
  return nullptr;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = parent; t; t = t->parent)
    if (t == ancestor) return true;
  return false;
}

void Transform::Walk(const std::function<void(Transform&)>& visit) {
  visit(*this);
  // Copy: the visitor may re-parent.
  ChildList kids = children;
  for (Transform* c : kids) c->Walk(visit);
}

namespace {
uint64_t& ChangeCounter() {
  static uint64_t counter = 1;
  return counter;
}
}  // namespace

uint64_t Transform::NextVersion() {
  return ++ChangeCounter();
}

void Transform::TellWatchersBelow() const {
  ReportEdit();
  for (const Transform* c : children)
    if (c->watchedBelow) c->TellWatchersBelow();
}

void Transform::CountWatchers(int n) {
  for (Transform* t = this; t; t = t->parent) t->watchedBelow += n;
}

void Transform::AddWatcher(TransformWatcher& w) {
  w.nextWatcher = watchers;
  watchers = &w;
  CountWatchers(1);
}

void Transform::RemoveWatcher(TransformWatcher& w) {
  for (TransformWatcher** at = &watchers; *at; at = &(*at)->nextWatcher)
    if (*at == &w) {
      *at = w.nextWatcher;
      w.nextWatcher = nullptr;
      // Reached only when the watcher was found, so removing one that is not hooked here leaves
      // the counts alone.
      CountWatchers(-1);
      return;
    }
}

uint64_t Transform::ChainVersion() const {
  // Every change takes a fresh, larger stamp, so the largest stamp up the chain moves on any change.
  uint64_t v = version;
  for (const Transform* t = parent; t; t = t->parent) v = std::max(v, t->version);
  return v;
}
