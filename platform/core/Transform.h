#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Recycler.h"
#include "platform/core/TransformWatcher.h"
#include "platform/core/Vector3.h"

/// Position, rotation and scale of an object, local to its parent; every object has exactly one.
/// World values compose parent TRS. Scale is applied per axis, so under a rotated, non-uniformly
/// scaled parent a child's world scale is an approximation (`GetLossyScale`): the shear is dropped.
class Transform final : public Component {
  BY_COMPONENT("Transform")

 public:
  Vector3 GetLocalPosition() const { return localPosition; }
  void SetLocalPosition(Vector3 p) {
    localPosition = p;
    Touch();
  }
  Quaternion GetLocalRotation() const { return localRotation; }
  void SetLocalRotation(Quaternion q) {
    localRotation = q.Normalized();
    Touch();
  }
  Vector3 GetLocalEulerAngles() const { return localRotation.EulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
  Vector3 GetLocalScale() const { return localScale; }
  void SetLocalScale(Vector3 s) {
    localScale = s;
    Touch();
  }

  Vector3 GetPosition() const;
  void SetPosition(Vector3 p);
  Quaternion GetRotation() const;
  void SetRotation(Quaternion q);
  Vector3 GetEulerAngles() const { return GetRotation().EulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  /// World scale as the product of the scales up the hierarchy.
  Vector3 GetLossyScale() const;

  Vector3 Forward() const { return GetRotation() * Vector3::Forward(); }
  Vector3 Up() const { return GetRotation() * Vector3::Up(); }
  Vector3 Right() const { return GetRotation() * Vector3::Right(); }

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

  /// Turns the forward axis towards `target` (world), keeping `up` as the up hint.
  void LookAt(Vector3 target, Vector3 up = Vector3::Up());

  Transform* GetParent() const { return parent; }
  /// Re-parents (nullptr: scene root). With worldPositionStays the world pose is kept, otherwise
  /// the local values are kept. Refuses to parent under itself or a descendant.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int ChildCount() const { return static_cast<int>(children.size()); }
  /// Child by index; nullptr when out of range.
  Transform* GetChild(int index) const;
  /// In recycled blocks: effects and pieces made from templates come and go all through play.
  using ChildList = std::vector<Transform*, RecyclingAllocator<Transform*>>;
  const ChildList& Children() const { return children; }
  /// Room for `count` children, for a transform that gathers many in play (a carried stack).
  void ReserveChildren(int count) { children.reserve(static_cast<size_t>(count > 0 ? count : 0)); }
  /// Direct child with this object name; nullptr if none. A '/' separated path searches deeper.
  Transform* Find(std::string_view name) const;
  bool IsChildOf(const Transform* ancestor) const;
  /// Depth-first walk over this transform and all its descendants, parents before children.
  void Walk(const std::function<void(Transform&)>& visit);

  /// Changes whenever this transform or an ancestor changes (never repeats an earlier value);
  /// physics uses it to skip bodies that did not move.
  uint64_t Version() const { return parent ? ChainVersion() : version; }

  /// Hooks `w` to this transform: it is told of every change of this transform or an ancestor
  /// and of every ReportEdit. Costs nothing to changes of transforms with no watcher below.
  void AddWatcher(TransformWatcher& w);
  void RemoveWatcher(TransformWatcher& w);
  /// Tells this transform's own watchers (not its descendants') that a watched field of the
  /// object or of one of its parts was written.
  void ReportEdit() const {
    for (TransformWatcher* w = watchers; w; w = w->nextWatcher) w->TransformChanged();
  }

 private:
  friend class Engine;
  void Touch() {
    version = NextVersion();
    if (watchedBelow) TellWatchersBelow();
  }
  static uint64_t NextVersion();
  void TellWatchersBelow() const;
  /// Adds `n` to the watcher counts of this transform and its ancestors.
  void CountWatchers(int n);
  uint64_t ChainVersion() const;
  Vector3 localPosition;
  Quaternion localRotation;
  Vector3 localScale{1, 1, 1};
  Transform* parent = nullptr;
  uint64_t version = 1;  // next to parent: Version() reads both
  ChildList children;
  TransformWatcher* watchers = nullptr;
  int watchedBelow = 0;  ///< watchers of this transform and all its descendants
};
