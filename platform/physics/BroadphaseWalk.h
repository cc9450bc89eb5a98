#pragma once
// Internal to platform/physics: the broadphase leaves a box meets, walked as Bullet walks them.
#include <vector>

#include "BulletCollision/BroadphaseCollision/btDbvtBroadphase.h"

/// The walk of btDbvtBroadphase's box and ray queries (btDbvt::collideTV, rayTestInternal): the
/// moving tree, then the resting one, each depth first with a node's children pushed in order, so
/// leaves come in Bullet's order. Without its calls through two interfaces per leaf.
class BroadphaseWalk {
 public:
  /// `visit(leaf)` for every leaf whose box meets `bounds`. `stack` is the walk's scratch, kept by
  /// the caller (its storage only grows), so that a walk allocates nothing once warm.
  template <class Visit>
  static void Leaves(const btDbvtBroadphase& trees, const btDbvtVolume& bounds,
                     std::vector<const btDbvtNode*>& stack, Visit&& visit) {
    for (const btDbvt& set : trees.m_sets) {
      if (!set.m_root) continue;
      size_t top = 0;  // the stack's size
      if (stack.size() < 2) stack.resize(64);
      stack[top++] = set.m_root;
      do {
        const btDbvtNode* node = stack[--top];
        if (!Intersect(node->volume, bounds)) continue;
        if (node->isinternal()) {
          if (top + 2 > stack.size()) stack.resize(2 * stack.size());
          stack[top++] = node->childs[0];
          stack[top++] = node->childs[1];
        } else {
          visit(node);
        }
      } while (top > 0);
    }
  }
};
