// The collider's cheap key comparison must answer exactly as comparing full keys does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/SphereCollider.h"

namespace {

/// Keys near a collider's own: each differs from it in one field.
std::vector<ShapeKey> NearbyKeys(const ShapeKey& own) {
  std::vector<std::function<void(ShapeKey&)>> edits = {
      [](ShapeKey&) {},
      [](ShapeKey& k) { k.type = k.type == ShapeType::Box ? ShapeType::Sphere : ShapeType::Box; },
      [](ShapeKey& k) { k.size.x += 0.5f; },
      [](ShapeKey& k) { k.radius += 0.25f; },
      [](ShapeKey& k) { k.height += 1.0f; },
      [](ShapeKey& k) { k.axis = (k.axis + 1) % 3; },
      [](ShapeKey& k) { k.center.z -= 0.1f; },
      [](ShapeKey& k) { k.mesh = "crate"; },
      [](ShapeKey& k) { k.vertexCount = 3; },
      [](ShapeKey& k) { k.indexCount = 3; },
  };
  std::vector<ShapeKey> out;
  for (auto& edit : edits) {
    ShapeKey k = own;
    edit(k);
    out.push_back(k);
  }
  return out;
}

TEST(ShapeKey, KeyEqualsAgreesWithComparingKeysForEverySimpleShape) {
  Engine engine;
  GameObject* o = engine.CreateObject("Shapes");
  auto* box = o->AddComponent<BoxCollider>();
  box->size = {2, 1, 3};
  box->center = {0, 0.5f, 0};
  auto* sphere = o->AddComponent<SphereCollider>();
  sphere->radius = 0.75f;
  auto* capsule = o->AddComponent<CapsuleCollider>();
  capsule->direction = 2;
  capsule->center = {1, 0, 0};
  const std::vector<Collider*> colliders = {box, sphere, capsule};
  for (Collider* c : colliders) {
    // Every collider's own key, the others' keys and one-field variations of all of them.
    for (Collider* from : colliders)
      for (const ShapeKey& k : NearbyKeys(from->Key()))
        EXPECT_EQ(c->KeyEquals(k), c->Key() == k)
            << c->TypeName() << " against a key made from " << from->TypeName();
  }
}

}  // namespace
