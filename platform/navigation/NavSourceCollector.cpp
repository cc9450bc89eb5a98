#include "platform/navigation/NavSourceCollector.h"

#include "platform/core/Engine.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/MeshCollider.h"

namespace {

bool Usable(const Component& c) {
  return c.IsActiveAndEnabled();
}

/// The part as a T, or null; a remembered cast, as these checks run over every source each frame.
template <class T>
const T* As(const Component& part) {
  return ComponentCast<T>(const_cast<Component*>(&part));
}

/// Calls `visit` on every live part of type T of an object, in order (no list is made: this runs
/// over the whole scene whenever bodies come or go).
template <class T, class F>
void ForEachPart(const GameObject& o, F&& visit) {
  for (const auto& part : o.Components())
    if (T* t = ComponentCast<T>(part.get()); t && !part->IsBeingDestroyed()) visit(*t);
}

/// The first solid box or mesh collider of an object.
Collider* SolidShapeOf(const GameObject& o) {
  for (const auto& part : o.Components()) {
    Collider* c = ComponentCast<Collider>(part.get());
    if (!c || c->IsBeingDestroyed()) continue;
    if (!Usable(*c) || c->isTrigger) continue;
    if (As<BoxCollider>(*c) || As<MeshCollider>(*c)) return c;
  }
  return nullptr;
}

bool LayerNeverCarves(const GameObject& o) {
  return (o.GetEngine().layers.navigationIgnored & LayerMask::Of(o.layer)) != 0;
}

/// A collider that is navigation geometry by itself (object without a NavMeshSource).
bool IsStaticSource(const Collider& c) {
  const GameObject& o = *c.gameObject;
  if (!Usable(c) || c.isTrigger || c.GetAttachedRigidbody() || LayerNeverCarves(o)) return false;
  if (!As<BoxCollider>(c) && !As<MeshCollider>(c)) return false;
  return !o.GetComponent<NavMeshAgent>() && !o.GetComponent<CharacterMover>();
}

void AddShape(const Collider& c, bool walkable, NavMeshGeometry& g) {
  const Transform& t = *c.transform;
  if (const auto* box = As<BoxCollider>(c)) {
    BoxCorners corners = NavMeshGeometry::AxisAlignedBox(box->center, box->size);
    for (Vector3& p : corners) p = t.TransformPoint(p);
    walkable ? g.AddWalkableBox(corners) : g.AddObstacleBox(corners);
  } else if (const auto* mesh = As<MeshCollider>(c)) {
    ShapeDesc shape = mesh->BuildShape(Vector3::One());  // local, centre applied
    for (Vector3& p : shape.vertices) p = t.TransformPoint(p);
    walkable ? g.AddWalkableTriangles(shape.vertices, shape.indices)
             : g.AddObstacleTriangles(shape.vertices, shape.indices);
  }
}

void AddSourceBox(const NavMeshSource& s, NavMeshGeometry& g) {
  BoxCorners corners = s.WorldCorners();
  s.walkable ? g.AddWalkableBox(corners) : g.AddObstacleBox(corners);
}

ShapeKey BoxKey(Vector3 center, Vector3 size) {
  ShapeKey k;
  k.type = ShapeType::Box;
  k.center = center;
  k.size = size;
  return k;
}

NavSourceEntry EntryFor(NavMeshSource& s) {
  Collider* c = SolidShapeOf(*s.gameObject);
  return {Ref<Component>(&s), s.transform->Version(), s.gameObject->layer, s.walkable,
          c ? c->Key() : BoxKey(s.center, s.size)};
}

NavSourceEntry EntryFor(Collider& c) {
  return {Ref<Component>(&c), c.transform->Version(), c.gameObject->layer,
          (c.GetEngine().layers.navigationWalkable & LayerMask::Of(c.gameObject->layer)) != 0, c.Key()};
}

/// Whether the part is still a source and looks as `e` recorded it (compared in place: this runs
/// over every source every frame).
bool StillAsRecorded(const NavSourceEntry& e) {
  Component* part = e.part.Get();
  if (!part || !Usable(*part)) return false;
  if (part->transform->Version() != e.transformVersion || part->gameObject->layer != e.layer) return false;
  if (auto* s = ComponentCast<NavMeshSource>(part)) {
    if (s->walkable != e.walkable) return false;
    Collider* c = SolidShapeOf(*s->gameObject);
    return c ? c->KeyEquals(e.shape) : BoxKey(s->center, s->size) == e.shape;
  }
  auto* c = ComponentCast<Collider>(part);
  if (!c || !IsStaticSource(*c) || c->GetComponent<NavMeshSource>()) return false;
  const bool walkable = (c->GetEngine().layers.navigationWalkable & LayerMask::Of(c->gameObject->layer)) != 0;
  return walkable == e.walkable && c->KeyEquals(e.shape);
}

}  // namespace

std::vector<NavSourceEntry> NavSourceCollector::Collect(const Engine& engine, NavMeshGeometry* geometry) {
  std::vector<NavSourceEntry> entries;
  for (GameObject* o : engine.Objects()) {
    if (!o || o->IsDestroyed() || o->IsPendingDestroy() || !o->ActiveInHierarchy()) continue;
    bool hasSource = false;
    ForEachPart<NavMeshSource>(*o, [&](NavMeshSource& s) {
      hasSource = true;
      if (!Usable(s)) return;
      entries.push_back(EntryFor(s));
      if (!geometry) return;
      if (Collider* c = SolidShapeOf(*o)) {
        AddShape(*c, s.walkable, *geometry);
      } else {
        AddSourceBox(s, *geometry);
      }
    });
    if (hasSource) continue;  // even a disabled source keeps the colliders out
    ForEachPart<Collider>(*o, [&](Collider& c) {
      if (!IsStaticSource(c)) return;
      entries.push_back(EntryFor(c));
      if (geometry) AddShape(c, entries.back().walkable, *geometry);
    });
  }
  return entries;
}

bool NavSourceCollector::AnyChanged(const std::vector<NavSourceEntry>& entries) {
  for (const NavSourceEntry& e : entries)
    if (!StillAsRecorded(e)) return true;
  return false;
}
