#pragma once
// Internal to platform/physics.

/// Bullet's heap blocks (bodies, shapes, broadphase proxies, tree nodes) in free lists by size,
/// so that bodies made and removed all through play (a field's bricks) stop reaching the heap
/// once play has been through them. Bullet has one allocator for the whole process; it is set
/// before any other static initialiser runs, so no block ever crosses from one allocator to
/// the other.
namespace BulletMemory {
/// Whether Bullet's blocks go through the free lists (not in sanitizer builds, which keep every
/// block on the heap so use-after-free stays visible). Calling it also links them in.
bool Installed();
/// Adds blocks for `count` more allocations of `size` bytes (as Bullet asks for them) to this
/// thread's free list, as far as its cap allows, for bodies a scene will add in play and keep.
/// Additive, so sizes that share a list (a box shape, a proxy, tree nodes) each get theirs.
void Reserve(unsigned long size, unsigned long count);
/// Blocks handed out again from this thread's free lists so far.
unsigned long long Recycled();
/// Blocks Bullet has taken from the heap on this thread so far (free lists empty, or too large).
unsigned long long FromHeap();
}  // namespace BulletMemory
