#include "platform/physics/CapsuleMover.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/physics/ContactQuery.h"
#include "platform/physics/ConvexSweep.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace {

constexpr float kMinMove = 1e-5f;          // shorter displacements are dropped [units]
constexpr int kSlideIterations = 5;        // planes hit in one slide, at most
constexpr float kPenetrationSlop = 2e-3f;  // overlap tolerated before pushing out [units]

/// Closest approaching hit of a sweep; hits of surfaces the capsule moves away from or along are
/// ignored, so a capsule resting on a floor can slide over it.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btVector3& from, const btVector3& to, const PhysicsWorld::Impl& w, const BodyRec& s)
      : ClosestConvexResultCallback(from, to), impl(w), self(s), motion(to - from) {}
  const PhysicsWorld::Impl& impl;
  const BodyRec& self;
  btVector3 motion;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const BodyRec* rec =
        PhysicsWorld::Impl::RecOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return rec && impl.MoverBlockedBy(self, *rec);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.length2() < 1e-12f) return 1;
    n.normalize();
    if (n.dot(motion) >= -1e-6f * motion.length()) return 1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

/// Deepest overlap of a test object with solids the mover is blocked by.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
  PenetrationCallback(const PhysicsWorld::Impl& w, const BodyRec& s, const btCollisionObject* p)
      : impl(w), self(s), probe(p) {}
  const PhysicsWorld::Impl& impl;
  const BodyRec& self;
  const btCollisionObject* probe;
  float deepest = 0;
  btVector3 normal{0, 0, 0};

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const BodyRec* rec =
        PhysicsWorld::Impl::RecOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return rec && impl.MoverBlockedBy(self, *rec);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    const float d = cp.getDistance();
    if (d < deepest) {
      deepest = d;
      // m_normalWorldOnB points from the second object to the first.
      normal = w0->getCollisionObject() == probe ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    }
    return 0;
  }
};

/// Everything the probe touches after a step, as touch pairs.
struct TouchCallback : btCollisionWorld::ContactResultCallback {
  TouchCallback(const PhysicsWorld::Impl& w, const BodyRec& s, const btCollisionObject* p, float inflate,
                std::vector<TouchPair>& o)
      : impl(w), self(s), probe(p), inflation(inflate), out(o) {}
  const PhysicsWorld::Impl& impl;
  const BodyRec& self;
  const btCollisionObject* probe;
  float inflation;
  std::vector<TouchPair>& out;
  // What PenetrationCallback finds at the same place: the solids it tests are those tested here.
  float deepest = 0;
  btVector3 normal{0, 0, 0};

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const BodyRec* rec =
        PhysicsWorld::Impl::RecOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return rec && rec->inWorld && impl.EventPairAllowed(self, *rec);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    const bool probeFirst = w0->getCollisionObject() == probe;
    const BodyRec* other =
        PhysicsWorld::Impl::RecOf(probeFirst ? w1->getCollisionObject() : w0->getCollisionObject());
    if (other && cp.getDistance() < deepest && impl.MoverBlockedBy(self, *other)) {
      deepest = cp.getDistance();
      normal = probeFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    }
    if (cp.getDistance() > 0) return 0;
    if (!other) return 0;
    const btVector3 towardsMover = probeFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    const btVector3 point = probeFirst ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
    impl.AddTouch(out, self, *other, cp.getDistance() - inflation, point, towardsMover);
    return 0;
  }
};

}  // namespace

struct CapsuleMover::Shapes {
  Shapes(float innerRadius, float probeRadius, float cylinder)
      : inner(innerRadius, cylinder), innerSweep(inner), probe(probeRadius, cylinder) {
    probeObject.setCollisionShape(&probe);
    // Room for a crowded move's leaves up front, so moves do not grow these during play.
    sweepLeaves.reserve(256);
    walkStack.reserve(64);
  }
  btCapsuleShape inner;  ///< swept shape: radius - skinWidth
  ConvexSweep::Unturned innerSweep;
  btCapsuleShape probe;  ///< touch probe and overlap test: radius + contact offset
  btCollisionObject probeObject;
  float probeInflation = 0;
  // The deepest overlap with solids found by the last touch test (CollectTouches), at that
  // centre, while the world's edit count is still `overlapEdits`: the next Move starts there.
  bool overlapKnown = false;
  uint64_t overlapEdits = 0;
  btVector3 overlapCentre{0, 0, 0};
  float overlapDeepest = 0;
  btVector3 overlapNormal{0, 0, 0};
  // During a Move nothing in the world moves, so its sweeps share one broadphase walk.
  std::vector<const btDbvtNode*> sweepLeaves;
  std::vector<const btDbvtNode*> walkStack;  ///< scratch of the broadphase walks
  bool sweepLeavesKnown = false;
};

struct CapsuleMover::Hit {
  bool hit = false;
  float fraction = 1;
  Vector3 normal;  ///< towards the mover
  Vector3 point;
  BodyId other = kNoBody;
};

CapsuleMover::CapsuleMover(PhysicsWorld& w, const MoverSettings& s, Vector3 p, int layer_, void* userPointer)
    : world(&w), position(p), layer(layer_) {
  settings = Sanitised(s);
  BodyDesc desc;
  desc.shape.type = ShapeType::Capsule;
  desc.shape.radius = settings.radius;
  desc.shape.height = settings.height;
  desc.shape.center = settings.center;
  desc.position = position;
  desc.motion = BodyMotion::Kinematic;
  desc.layer = layer;
  desc.userPointer = userPointer;
  PhysicsWorld::Impl& impl = world->GetImpl();
  body = impl.Create(desc, true);
  if (body == kNoBody) {
    world = nullptr;  // the error is logged; this mover stays inert
    return;
  }
  impl.Get(body)->mover = this;
  impl.movers.push_back(this);  // ids only grow, so the list stays sorted
  BuildShapes();
}

CapsuleMover::~CapsuleMover() {
  if (world) world->GetImpl().Destroy(body);
}

void CapsuleMover::WorldGone() {
  world = nullptr;
  body = kNoBody;
}

MoverSettings CapsuleMover::Sanitised(const MoverSettings& s) const {
  MoverSettings out = s;
  if (!std::isfinite(out.radius) || !(out.radius > 1e-4f)) {
    Log::Error("CharacterMover: radius must be positive and finite; using 0.5");
    out.radius = 0.5f;
  }
  if (!std::isfinite(out.height)) {
    Log::Error("CharacterMover: height must be finite; using 2");
    out.height = 2.0f;
  }
  if (!out.center.IsFinite()) {
    Log::Error("CharacterMover: center must be finite; using zero");
    out.center = Vector3::Zero();
  }
  if (!std::isfinite(out.skinWidth)) out.skinWidth = 0.08f;
  out.skinWidth = Mathf::Clamp(out.skinWidth, 1e-3f, 0.5f * out.radius);
  if (!std::isfinite(out.stepOffset)) out.stepOffset = 0;
  out.stepOffset = Mathf::Clamp(out.stepOffset, 0.0f, std::max(out.height, 2.0f * out.radius));
  if (!std::isfinite(out.slopeLimit)) out.slopeLimit = 45.0f;
  out.slopeLimit = Mathf::Clamp(out.slopeLimit, 0.0f, 90.0f);
  return out;
}

void CapsuleMover::BuildShapes() {
  const float cylinder = std::max(0.0f, settings.height - 2.0f * settings.radius);
  const float inflation = world ? world->GetContactOffset() : 0.0f;
  shapes =
      std::make_unique<Shapes>(settings.radius - settings.skinWidth, settings.radius + inflation, cylinder);
  shapes->probeInflation = inflation;
}

void CapsuleMover::SetSettings(const MoverSettings& s) {
  settings = Sanitised(s);
  if (!world) return;
  ShapeDesc shape;
  shape.type = ShapeType::Capsule;
  shape.radius = settings.radius;
  shape.height = settings.height;
  shape.center = settings.center;
  world->SetShape(body, shape);
  SetPosition(position);
  BuildShapes();
}

void CapsuleMover::SetPosition(Vector3 p) {
  if (!p.IsFinite()) {
    Log::Error("CharacterMover: position ignored: not finite");
    return;
  }
  position = p;
  if (!world) return;
  PhysicsWorld::Impl& impl = world->GetImpl();
  if (BodyRec* rec = impl.Get(body)) impl.SetBulletPose(*rec, position, Quaternion::Identity(), true);
}

void CapsuleMover::SetEnabled(bool e) {
  enabled = e;
  if (world) world->SetEnabled(body, e);
}

void CapsuleMover::SetLayer(int l) {
  if (!world || !LayerCollisionMatrix::IsValidLayer(l)) return;
  layer = l;
  world->SetLayer(body, l);
}

void CapsuleMover::SetUserPointer(void* p) {
  if (world) world->SetUserPointer(body, p);
}

bool CapsuleMover::Walkable(Vector3 n) const {
  return n.y >= std::cos(settings.slopeLimit * Mathf::Deg2Rad) - 1e-4f;
}

bool CapsuleMover::StandsOn(const Hit& hit, Vector3 centre) const {
  if (Walkable(hit.normal)) return true;
  if (hit.normal.y <= 1e-3f) return false;
  // Resting on an edge gives a tilted contact normal; what counts is the surface beyond the
  // edge, found by a short ray just past the contact point.
  Vector3 out{hit.point.x - centre.x, 0, hit.point.z - centre.z};
  if (out.SqrMagnitude() < 1e-10f) return false;
  out = out.Normalized();
  const Vector3 from = hit.point + out * 0.02f + Vector3::Up() * 0.05f;
  const Vector3 to = from - Vector3::Up() * 0.15f;
  PhysicsWorld::Impl& impl = world->GetImpl();
  const BodyRec* self = impl.Get(body);
  if (!self) return false;
  struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& a, const btVector3& b, const PhysicsWorld::Impl& w, const BodyRec& s)
        : ClosestRayResultCallback(a, b), impl(w), mover(s) {}
    const PhysicsWorld::Impl& impl;
    const BodyRec& mover;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const BodyRec* rec =
          PhysicsWorld::Impl::RecOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      return rec && impl.MoverBlockedBy(mover, *rec);
    }
  } ray(ToBt(from), ToBt(to), impl, *self);
  impl.world.rayTest(ToBt(from), ToBt(to), ray);
  return ray.hasHit() && Walkable(FromBt(ray.m_hitNormalWorld.normalized()));
}

CapsuleMover::Hit CapsuleMover::Sweep(const Vector3& from, const Vector3& to) const {
  Hit hit;
  const PhysicsWorld::Impl& impl = world->GetImpl();
  const BodyRec* self = impl.Get(body);
  if (!self) return hit;
  SweepCallback cb(ToBt(from), ToBt(to), impl, *self);
  const btTransform a(btQuaternion::getIdentity(), ToBt(from));
  const btTransform b(btQuaternion::getIdentity(), ToBt(to));
  if (shapes->sweepLeavesKnown)
    ConvexSweep::RunOver(shapes->sweepLeaves, shapes->innerSweep, a, b, cb);
  else
    ConvexSweep::Run(impl.world, shapes->inner, a, b, cb);
  if (!cb.hasHit()) return hit;
  hit.hit = true;
  hit.fraction = std::clamp(static_cast<float>(cb.m_closestHitFraction), 0.0f, 1.0f);
  hit.normal = FromBt(cb.m_hitNormalWorld.normalized());
  hit.point = FromBt(cb.m_hitPointWorld);
  if (const BodyRec* other = PhysicsWorld::Impl::RecOf(cb.m_hitCollisionObject)) hit.other = other->id;
  return hit;
}

Vector3 CapsuleMover::Slide(Vector3 c, Vector3 motion, bool horizontal, int& flags,
                            std::vector<Hit>& hits) const {
  const float skin = settings.skinWidth;
  Vector3 remaining = motion;
  Vector3 planes[kSlideIterations];
  int planeCount = 0;
  for (int iter = 0; iter < kSlideIterations; ++iter) {
    const float len = remaining.Magnitude();
    if (len < kMinMove) break;
    const Vector3 dir = remaining / len;
    const Hit hit = Sweep(c, c + remaining);
    if (!hit.hit) {
      c += remaining;
      break;
    }
    // Stop where the gap to the surface, along its normal, is skinWidth.
    const float approach = std::max(-Vector3::Dot(dir, hit.normal), 0.05f);
    const float advance = std::max(0.0f, hit.fraction * len - skin / approach);
    c += dir * advance;
    hits.push_back(hit);
    Vector3 n = hit.normal;
    const bool walkable = horizontal ? Walkable(n) : (dir.y < 0 && StandsOn(hit, c));
    if (walkable)
      flags |= CollisionFlags::Below;
    else if (n.y < -0.5f)
      flags |= CollisionFlags::Above;
    else
      flags |= CollisionFlags::Sides;

    if (!horizontal) {
      if (walkable) break;              // landed
      if (dir.y > 0 && n.y < 0) break;  // head hit a ceiling
    } else if (!walkable) {
      // Too steep to walk up: treat it as an upright wall so walking never climbs it.
      n.y = 0;
      if (n.SqrMagnitude() < 1e-8f) break;
      n = n.Normalized();
    }

    Vector3 leftover = dir * (len - advance);
    leftover -= n * Vector3::Dot(leftover, n);
    for (int p = 0; p < planeCount; ++p) {
      if (Vector3::Dot(leftover, planes[p]) < -1e-6f) {
        // Caught between two planes: only the crease between them is free.
        Vector3 crease = Vector3::Cross(planes[p], n);
        if (crease.SqrMagnitude() < 1e-8f) {
          leftover = Vector3::Zero();
          break;
        }
        crease = crease.Normalized();
        leftover = crease * Vector3::Dot(leftover, crease);
      }
    }
    if (planeCount < kSlideIterations) planes[planeCount++] = n;
    if (Vector3::Dot(leftover, motion) <= 0) break;  // never turn back against the request
    remaining = leftover;
  }
  return c;
}

Vector3 CapsuleMover::Depenetrate(Vector3 c) const {
  PhysicsWorld::Impl& impl = world->GetImpl();
  const BodyRec* self = impl.Get(body);
  if (!self) return c;
  // The full capsule (the probe less its inflation) must not overlap anything solid.
  const float inflation = shapes->probeInflation;
  for (int iter = 0; iter < 4; ++iter) {
    float deepest = 0;
    btVector3 normal(0, 0, 0);
    if (iter == 0 && shapes->overlapKnown && shapes->overlapEdits == impl.worldEdits &&
        shapes->overlapCentre == ToBt(c)) {
      // Nothing moved since the touch test after the last step, made from here.
      deepest = shapes->overlapDeepest;
      normal = shapes->overlapNormal;
    } else {
      shapes->probeObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(c)));
      PenetrationCallback cb(impl, *self, &shapes->probeObject);
      ContactQuery::Run(impl.world, impl.broadphase, shapes->walkStack, shapes->probeObject, cb);
      deepest = cb.deepest;
      normal = cb.normal;
    }
    const float overlap = -(deepest + inflation);
    if (!(overlap > kPenetrationSlop)) break;
    c += FromBt(normal) * overlap;
  }
  return c;
}

void CapsuleMover::Record(const Hit& hit) {
  PhysicsWorld::Impl& impl = world->GetImpl();
  const BodyRec* self = impl.Get(body);
  const BodyRec* other = impl.Get(hit.other);
  if (self && other) impl.AddTouch(impl.moverHits, *self, *other, 0, ToBt(hit.point), ToBt(hit.normal));
}

int CapsuleMover::Move(Vector3 motion) {
  lastMotion = Vector3::Zero();
  if (!world || !enabled || !world->GetImpl().Get(body)) {
    lastFlags = CollisionFlags::None;
    return lastFlags;
  }
  if (!motion.IsFinite()) {
    Log::Error("CharacterMover: Move ignored: the displacement is not finite");
    lastFlags = CollisionFlags::None;
    return lastFlags;
  }
  world->GetImpl().FlushAdds();
  const Vector3 up = Vector3::Up();
  const float skin = settings.skinWidth;
  const Vector3 start = position;
  Vector3 c = Depenetrate(position + settings.center);
  int flags = CollisionFlags::None;
  std::vector<Hit>& hits = hitsScratch;
  hits.clear();

  const Vector3 horizontal{motion.x, 0, motion.z};
  // Every sweep below starts and ends within this of c: the slides never go further than they
  // are asked, the step up and down add at most stepOffset and skinWidth.
  const float reach =
      horizontal.Magnitude() + std::fabs(motion.y) + std::fabs(settings.stepOffset) + std::fabs(skin);
  shapes->sweepLeavesKnown = std::isfinite(reach);
  if (shapes->sweepLeavesKnown)
    ConvexSweep::Gather(world->GetImpl().broadphase, shapes->innerSweep, ToBt(c), reach, shapes->sweepLeaves,
                        shapes->walkStack);
  if (horizontal.SqrMagnitude() > kMinMove * kMinMove) {
    bool stepped = false;
    if (grounded && settings.stepOffset > 0) {
      // Step up, walk, step down: climbs anything up to stepOffset high.
      std::vector<Hit>& stepHits = stepHitsScratch;
      stepHits.clear();
      int stepFlags = CollisionFlags::None;
      const Hit rise = Sweep(c, c + up * settings.stepOffset);
      const float raised =
          rise.hit ? std::max(0.0f, rise.fraction * settings.stepOffset - skin) : settings.stepOffset;
      if (rise.hit) stepHits.push_back(rise);
      const Vector3 walked = Slide(c + up * raised, horizontal, true, stepFlags, stepHits);
      const float downDistance = raised + skin;
      const Hit down = Sweep(walked, walked - up * downDistance);
      Vector3 landed = walked - up * raised;  // nothing below: back to the start height, gravity takes over
      if (down.hit) {
        landed = walked - up * std::max(0.0f, down.fraction * downDistance - skin);
        stepped = StandsOn(down, landed);
        stepHits.push_back(down);
        stepFlags |= CollisionFlags::Below;
      } else {
        stepped = true;
      }
      // Landing on a steep face or higher than a step: walk again without stepping, so steep
      // slopes and tall edges stay unclimbable.
      const float bottom = c.y - std::max(settings.height * 0.5f, settings.radius);
      if (stepped && landed.y - c.y > settings.stepOffset + 1e-3f) stepped = false;
      if (stepped && down.hit && down.point.y - bottom > settings.stepOffset + 1e-3f) stepped = false;
      if (stepped) {
        c = landed;
        flags |= stepFlags;
        hits.insert(hits.end(), stepHits.begin(), stepHits.end());
      }
    }
    if (!stepped) c = Slide(c, horizontal, true, flags, hits);
  }
  if (std::fabs(motion.y) > kMinMove) c = Slide(c, Vector3{0, motion.y, 0}, false, flags, hits);

  shapes->sweepLeavesKnown = false;  // the pose below moves this body in the trees
  for (const Hit& h : hits) Record(h);
  position = c - settings.center;
  PhysicsWorld::Impl& impl = world->GetImpl();
  if (BodyRec* rec = impl.Get(body)) impl.SetBulletPose(*rec, position, Quaternion::Identity(), false);
  lastMotion = position - start;
  lastFlags = flags;
  grounded = (flags & CollisionFlags::Below) != 0;
  return flags;
}

void CapsuleMover::CollectTouches(std::vector<TouchPair>& out) const {
  if (!world || !enabled) return;
  PhysicsWorld::Impl& impl = world->GetImpl();
  const BodyRec* self = impl.Get(body);
  if (!self || !self->inWorld) return;
  const btVector3 centre = ToBt(position + settings.center);
  shapes->probeObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), centre));
  TouchCallback cb(impl, *self, &shapes->probeObject, shapes->probeInflation, out);
  ContactQuery::Run(impl.world, impl.broadphase, shapes->walkStack, shapes->probeObject, cb);
  shapes->overlapKnown = true;
  shapes->overlapEdits = impl.worldEdits;
  shapes->overlapCentre = centre;
  shapes->overlapDeepest = cb.deepest;
  shapes->overlapNormal = cb.normal;
}
