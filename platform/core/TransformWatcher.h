#pragma once

/// Something told about changes of one object: its transform or an ancestor moved, scaled or was
/// re-parented, or one of the object's watched fields (see Watched) was written. Hooked into the
/// object's transform with Transform::AddWatcher; it must be removed before it dies.
class TransformWatcher {
 public:
  virtual void TransformChanged() = 0;

 protected:
  TransformWatcher() = default;
  TransformWatcher(const TransformWatcher&) = delete;
  TransformWatcher& operator=(const TransformWatcher&) = delete;
  virtual ~TransformWatcher() = default;

 private:
  friend class Transform;
  TransformWatcher* nextWatcher = nullptr;  ///< the transform's watchers form a list
};
