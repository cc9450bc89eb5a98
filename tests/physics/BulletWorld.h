#pragma once
// A plain Bullet collision world for tests that compare our queries with Bullet's own.
#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

#include "platform/physics/CapsuleBoxCollision.h"

struct BulletWorld {
  /// With `closedFormCapsuleBox`, capsule-box pairs go through CapsuleBoxCollision, as in the
  /// game's world.
  explicit BulletWorld(bool closedFormCapsuleBox = false) {
    if (!closedFormCapsuleBox) return;
    for (int i = 0; i < 2; ++i) {
      const int a = i == 0 ? CAPSULE_SHAPE_PROXYTYPE : BOX_SHAPE_PROXYTYPE;
      const int b = i == 0 ? BOX_SHAPE_PROXYTYPE : CAPSULE_SHAPE_PROXYTYPE;
      dispatcher.registerCollisionCreateFunc(a, b, &capsuleBox);
      dispatcher.registerClosestPointsCreateFunc(a, b, &capsuleBox);
    }
  }
  btDefaultCollisionConfiguration config;
  CapsuleBoxCollision::CreateFunc capsuleBox;  // before the dispatcher, which points at it
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;

  /// Adds an object of `shape` at `pose`; its user index is its place in `objects`.
  const btCollisionObject* Add(std::unique_ptr<btCollisionShape> shape, const btTransform& pose) {
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(shape.get());
    object->setWorldTransform(pose);
    object->setUserIndex(static_cast<int>(objects.size()));
    world.addCollisionObject(object.get());
    shapes.push_back(std::move(shape));
    objects.push_back(std::move(object));
    return objects.back().get();
  }

  /// A sphere, a cylinder and a capsule among the boxes: shapes Bullet answers alone.
  void AddOtherShapes() {
    Add(std::make_unique<btSphereShape>(0.7f),
        btTransform(btQuaternion::getIdentity(), btVector3(0, 0.5f, 0)));
    Add(std::make_unique<btCylinderShape>(btVector3(0.5f, 1, 0.5f)),
        btTransform(btQuaternion::getIdentity(), btVector3(3, 0.5f, -3)));
    Add(std::make_unique<btCapsuleShape>(0.4f, 1.0f),
        btTransform(btQuaternion::getIdentity(), btVector3(-3, 1, 2)));
  }
};
