#include "platform/physics/CapsuleBoxCollision.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

// Work in double in the box's frame: the pieces below subtract nearly equal numbers near contact.
struct V3 {
  double x[3];
  double operator[](int i) const { return x[i]; }
};

double Dot(const V3& a, const V3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

V3 ToV3(const btVector3& v) {
  return {{v.x(), v.y(), v.z()}};
}

btVector3 ToBtVector(const V3& v) {
  return {btScalar(v[0]), btScalar(v[1]), btScalar(v[2])};
}

bool Finite(const V3& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

/// Squared distance from p0 + t d to the box [-h, h].
double SquaredAt(const V3& p0, const V3& d, const V3& h, double t) {
  double sum = 0;
  for (int i = 0; i < 3; ++i) {
    const double out = std::fabs(p0[i] + t * d[i]) - h[i];
    if (out > 0) sum += out * out;
  }
  return sum;
}

/// Closest point of the segment p0 + t d (t in [0, 1]) to the box [-h, h]: the squared distance
/// is convex and quadratic between the parameters where the segment crosses a slab plane, so each
/// piece is minimised in closed form and the best piece wins.
double SegmentBoxSquared(const V3& p0, const V3& d, const V3& h, double& tBest) {
  double cuts[8];
  int n = 0;
  cuts[n++] = 0;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) continue;
    for (double side : {-1.0, 1.0}) {
      const double t = (side * h[i] - p0[i]) / d[i];
      if (t > 0 && t < 1) cuts[n++] = t;
    }
  }
  cuts[n++] = 1;
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);

  double best = std::numeric_limits<double>::infinity();
  tBest = 0;
  for (int k = 0; k + 1 < n; ++k) {
    const double t0 = cuts[k];
    const double t1 = cuts[k + 1];
    const double mid = 0.5 * (t0 + t1);
    // On this piece every axis stays below, inside or above its slab.
    double num = 0;
    double den = 0;
    for (int i = 0; i < 3; ++i) {
      const double x = p0[i] + mid * d[i];
      double offset;
      if (x > h[i])
        offset = p0[i] - h[i];
      else if (x < -h[i])
        offset = p0[i] + h[i];
      else
        continue;
      num += offset * d[i];
      den += d[i] * d[i];
    }
    double t = den > 0 ? -num / den : t0;
    t = t < t0 ? t0 : (t > t1 ? t1 : t);
    const double f = SquaredAt(p0, d, h, t);
    if (f < best) {
      best = f;
      tBest = t;
    }
  }
  return best;
}

/// Least push that separates the segment from the box, over the face normals of their
/// Minkowski sum (the box's three axes and the segment crossed with each of them). `normal` is
/// the push's direction, from the box towards the segment; `edge` the box axis whose edge it
/// crosses, or -1 for a face.
double OverlapDepth(const V3& p0, const V3& d, const V3& h, V3& normal, int& edge) {
  double best = std::numeric_limits<double>::infinity();
  const double dd = Dot(d, d);
  for (int k = 0; k < 6; ++k) {
    V3 a{{0, 0, 0}};
    const int i = k % 3;
    if (k < 3) {
      a.x[i] = 1;
    } else {
      // d x e_i
      const int j = (i + 1) % 3;
      const int l = (i + 2) % 3;
      a.x[j] = d[l];
      a.x[l] = -d[j];
      const double len2 = Dot(a, a);
      if (len2 <= 1e-12 * dd || len2 == 0) continue;
      const double inv = 1 / std::sqrt(len2);
      for (double& c : a.x) c *= inv;
    }
    const double reach = h[0] * std::fabs(a[0]) + h[1] * std::fabs(a[1]) + h[2] * std::fabs(a[2]);
    const double s0 = Dot(p0, a);
    const double s1 = s0 + Dot(d, a);
    const double lo = s0 < s1 ? s0 : s1;
    const double hi = s0 < s1 ? s1 : s0;
    const double up = reach - lo;    // push along +a
    const double down = hi + reach;  // push along -a
    const double depth = up <= down ? up : down;
    // Edge axes must win clearly, so a segment along a face keeps the face's normal.
    if (depth < best - (k < 3 ? 0 : 1e-9)) {
      best = depth;
      const double sign = up <= down ? 1 : -1;
      normal = {{a[0] * sign, a[1] * sign, a[2] * sign}};
      edge = k < 3 ? -1 : i;
    }
  }
  return best;
}

/// Parameter range of the segment inside the box; false when it misses.
bool ClipToBox(const V3& p0, const V3& d, const V3& h, double& tIn, double& tOut) {
  tIn = 0;
  tOut = 1;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) {
      if (std::fabs(p0[i]) > h[i]) return false;
      continue;
    }
    double a = (-h[i] - p0[i]) / d[i];
    double b = (h[i] - p0[i]) / d[i];
    if (a > b) std::swap(a, b);
    if (a > tIn) tIn = a;
    if (b < tOut) tOut = b;
  }
  return tIn <= tOut;
}

}  // namespace

bool CapsuleBoxCollision::Closest(const btCapsuleShape& capsule, const btTransform& capsulePose,
                                  const btBoxShape& box, const btTransform& boxPose, Contact& out) {
  // The capsule's segment in the box's frame.
  const btTransform rel = boxPose.inverseTimes(capsulePose);
  const int up = capsule.getUpAxis();
  const btVector3 axis = rel.getBasis().getColumn(up) * capsule.getHalfHeight();
  const V3 p0 = ToV3(rel.getOrigin() - axis);
  const V3 d = ToV3(axis * 2);
  const V3 h = ToV3(box.getHalfExtentsWithoutMargin());
  const double radius = capsule.getRadius();
  const double margin = box.getMargin();
  if (!Finite(p0) || !Finite(d) || !Finite(h) || !std::isfinite(radius) || !std::isfinite(margin))
    return false;

  double t = 0;
  const double squared = SegmentBoxSquared(p0, d, h, t);
  V3 normal;
  V3 onBox;
  double distance;
  if (squared > 1e-12) {
    const V3 q{{p0[0] + t * d[0], p0[1] + t * d[1], p0[2] + t * d[2]}};
    V3 c = q;
    for (int i = 0; i < 3; ++i) c.x[i] = c[i] > h[i] ? h[i] : (c[i] < -h[i] ? -h[i] : c[i]);
    const double core = std::sqrt(squared);
    for (int i = 0; i < 3; ++i) normal.x[i] = (q[i] - c[i]) / core;
    distance = core - radius - margin;
    for (int i = 0; i < 3; ++i) onBox.x[i] = c[i] + normal[i] * margin;
  } else {
    int edge = -1;
    const double depth = OverlapDepth(p0, d, h, normal, edge);
    // The contact sits where the segment reaches deepest against the normal: across a box edge,
    // where it passes the edge; against a face, at its deeper end, or along the face in the middle
    // of the part inside the box.
    const double along = Dot(d, normal);
    double tDeep = along > 0 ? 0 : 1;
    if (edge >= 0) {
      // The edge's line: through the box's corner on the normal's side, along axis `edge`.
      V3 corner{{0, 0, 0}};
      for (int i = 0; i < 3; ++i)
        if (i != edge) corner.x[i] = normal[i] > 0 ? h[i] : -h[i];
      const V3 w{{p0[0] - corner[0], p0[1] - corner[1], p0[2] - corner[2]}};
      // Closest points of the two lines (unit edge direction): minimise |w + t d - s e|.
      const double dd = Dot(d, d);
      const double de = d[edge];
      const double den = dd - de * de;
      tDeep = den > 0 ? (de * w[edge] - Dot(w, d)) / den : 0.5;
      tDeep = tDeep < 0 ? 0 : (tDeep > 1 ? 1 : tDeep);
    } else if (std::fabs(along) <= 1e-6 * std::sqrt(Dot(d, d))) {
      double tIn;
      double tOut;
      tDeep = ClipToBox(p0, d, h, tIn, tOut) ? 0.5 * (tIn + tOut) : t;
    }
    for (int i = 0; i < 3; ++i) onBox.x[i] = p0[i] + tDeep * d[i] + normal[i] * (depth + margin);
    distance = -(depth + radius + margin);
  }
  if (!std::isfinite(distance)) return false;
  out.distance = btScalar(distance);
  out.normal = boxPose.getBasis() * ToBtVector(normal);
  out.pointOnBox = boxPose * ToBtVector(onBox);
  return true;
}

btCollisionAlgorithm* CapsuleBoxCollision::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
  void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxCollision));
  return new (memory) CapsuleBoxCollision(ci, body0, body1);
}

CapsuleBoxCollision::CapsuleBoxCollision(const btCollisionAlgorithmConstructionInfo& ci,
                                         const btCollisionObjectWrapper* body0,
                                         const btCollisionObjectWrapper* body1)
    : btActivatingCollisionAlgorithm(ci, body0, body1), manifold(ci.m_manifold) {}

CapsuleBoxCollision::~CapsuleBoxCollision() {
  if (ownManifold && manifold) m_dispatcher->releaseManifold(manifold);
}

void CapsuleBoxCollision::processCollision(const btCollisionObjectWrapper* body0,
                                           const btCollisionObjectWrapper* body1, const btDispatcherInfo&,
                                           btManifoldResult* result) {
  // The manifold keeps the dispatcher's order, as for any other convex pair.
  if (!manifold) {
    manifold = m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
    ownManifold = true;
  }
  result->setPersistentManifold(manifold);

  const bool capsuleFirst = body0->getCollisionShape()->getShapeType() == CAPSULE_SHAPE_PROXYTYPE;
  const btCollisionObjectWrapper* capsuleWrap = capsuleFirst ? body0 : body1;
  const btCollisionObjectWrapper* boxWrap = capsuleFirst ? body1 : body0;
  const auto& capsule = *static_cast<const btCapsuleShape*>(capsuleWrap->getCollisionShape());
  const auto& box = *static_cast<const btBoxShape*>(boxWrap->getCollisionShape());

  Contact c;
  if (Closest(capsule, capsuleWrap->getWorldTransform(), box, boxWrap->getWorldTransform(), c)) {
    // GJK gives up once the cores are further apart than both margins and these thresholds, so
    // what it reports exactly is what lies nearer than the thresholds alone.
    const btScalar reach = manifold->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold;
    if (c.distance < reach) {
      // Bullet's point is on the second body, its normal from the second towards the first.
      if (capsuleFirst)
        result->addContactPoint(c.normal, c.pointOnBox, c.distance);
      else
        result->addContactPoint(-c.normal, c.pointOnBox + c.normal * c.distance, c.distance);
    }
  }
  if (ownManifold) result->refreshContactPoints();
}
