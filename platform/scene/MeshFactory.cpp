/*
 * Generates the vertices and triangles of each built-in shape from a few parameters. Flat-sided
 * shapes go through helpers that correct the winding against a given normal, while round ones
 * sweep a profile of rings around y and close open ends with discs. Build fixes the dimensions for
 * each kind, and the shadow proxies and bounding radii repeat those dimensions, so the three must
 * change together.
 */
#include "platform/scene/MeshFactory.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

/// Adds a quad, flipping the winding when it would face away from `normal`.
void AddFacingQuad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 normal) {
  // Swapping b and d walks the same outline backwards and keeps the a-c diagonal. Callers
  // therefore only need to list corners in order around the edge, in either direction.
  if (glm::dot(glm::cross(b - a, c - a), normal) < 0.0f) std::swap(b, d);
  m.AddQuad(a, b, c, d, normal);
}

void AddFacingTriangle(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 normal) {
  if (glm::dot(glm::cross(b - a, c - a), normal) < 0.0f) std::swap(b, c);
  uint32_t ia = m.AddVertex(a, normal);
  uint32_t ib = m.AddVertex(b, normal);
  uint32_t ic = m.AddVertex(c, normal);
  m.AddTriangle(ia, ib, ic);
}

/// Surface of revolution around y: `profile` gives (radius, y, normal radius, normal y) per ring.
struct RingPoint {
  // The normal part need not have unit length; AddLathe normalises it after turning it around the
  // axis.
  float radius, y, nr, ny;
};

// Each ring gets segments + 1 vertices, the last at the same place as the first, so quads never
// have to wrap their indices. A cylinder side with 24 segments has 2 x 25 vertices and 48
// triangles.
void AddLathe(MeshData& m, const std::vector<RingPoint>& rings, int segments) {
  uint32_t base = static_cast<uint32_t>(m.vertices.size());
  for (const RingPoint& r : rings) {
    for (int s = 0; s <= segments; ++s) {
      float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      float cx = std::sin(a), cz = std::cos(a);
      m.AddVertex({r.radius * cx, r.y, r.radius * cz}, glm::normalize(glm::vec3(r.nr * cx, r.ny, r.nr * cz)));
    }
  }
  uint32_t stride = static_cast<uint32_t>(segments + 1);
  // Written as i + 1 < size because size - 1 would wrap around for an empty unsigned count.
  for (uint32_t i = 0; i + 1 < rings.size(); ++i) {
    for (uint32_t s = 0; s < stride - 1; ++s) {
      uint32_t a = base + i * stride + s, b = a + 1, c = a + stride, d = c + 1;
      // Rings run from top to bottom, so this winding faces outwards.
      m.AddTriangle(a, c, b);
      m.AddTriangle(b, c, d);
    }
  }
}

// The rim has its own vertices with a vertical normal, which keeps a hard edge where the disc
// meets a curved side. The angle runs from +z towards +x, so ascending order faces up and the
// reverse faces down.
void AddDisc(MeshData& m, float radius, float y, bool up, int segments) {
  glm::vec3 n(0, up ? 1.0f : -1.0f, 0);
  uint32_t centre = m.AddVertex({0, y, 0}, n);
  uint32_t first = static_cast<uint32_t>(m.vertices.size());
  for (int s = 0; s <= segments; ++s) {
    float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
    m.AddVertex({radius * std::sin(a), y, radius * std::cos(a)}, n);
  }
  for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
    if (up)
      m.AddTriangle(centre, first + s, first + s + 1);
    else
      m.AddTriangle(centre, first + s + 1, first + s);
  }
}

}  // namespace

// With no chamfer the face corners reach the true box corners, and ChamferedBox returns after the
// six faces.
MeshData MeshFactory::Box(const glm::vec3& size) {
  return ChamferedBox(size, 0.0f);
}

MeshData MeshFactory::ChamferedBox(const glm::vec3& size, float chamfer) {
  MeshData m;
  glm::vec3 h = size * 0.5f;
  // Capped at 95% of the smallest half extent so the flat faces never shrink to nothing or turn
  // inside out.
  float b = std::min(chamfer, std::min(h.x, std::min(h.y, h.z)) * 0.95f);
  // Vertex on the face of axis f near the corner with signs s.
  auto faceCorner = [&](int f, glm::vec3 s) {
    glm::vec3 p;
    // Full extent along the face's own axis, pulled in by the chamfer along the other two. For the
    // brick, a +x face corner lies at (0.5, 0.36, 0.36).
    for (int i = 0; i < 3; ++i) p[i] = s[i] * (i == f ? h[i] : h[i] - b);
    return p;
  };
  for (int f = 0; f < 3; ++f) {
    for (float sf : {-1.0f, 1.0f}) {
      int u = (f + 1) % 3, v = (f + 2) % 3;
      glm::vec3 n(0.0f);
      n[f] = sf;
      glm::vec3 s(0.0f);
      s[f] = sf;
      glm::vec3 c[4];
      // These sign pairs go around the face's outline in order; a crossed order would fold the
      // quad.
      const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
      for (int k = 0; k < 4; ++k) {
        s[u] = su[k];
        s[v] = sv[k];
        c[k] = faceCorner(f, s);
      }
      AddFacingQuad(m, c[0], c[1], c[2], c[3], n);
    }
  }
  if (b <= 0.0f) return m;
  // Chamfer strips along the 12 edges.
  for (int f = 0; f < 3; ++f) {
    // The edge between faces f and g runs along the remaining axis t. Three axis pairs times four
    // sign pairs give the 12 edges.
    int g = (f + 1) % 3, t = (f + 2) % 3;
    for (float sf : {-1.0f, 1.0f}) {
      for (float sg : {-1.0f, 1.0f}) {
        glm::vec3 s0(0.0f), s1(0.0f);
        s0[f] = s1[f] = sf;
        s0[g] = s1[g] = sg;
        s0[t] = -1.0f;
        s1[t] = 1.0f;
        glm::vec3 n(0.0f);
        n[f] = sf;
        n[g] = sg;
        // Joins the border of face f to that of face g, going along one and back along the other
        // so the outline does not cross.
        AddFacingQuad(m, faceCorner(f, s0), faceCorner(f, s1), faceCorner(g, s1), faceCorner(g, s0),
                      glm::normalize(n));
      }
    }
  }
  // Corner triangles.
  for (float sx : {-1.0f, 1.0f}) {
    for (float sy : {-1.0f, 1.0f}) {
      for (float sz : {-1.0f, 1.0f}) {
        glm::vec3 s(sx, sy, sz);
        // The same corner seen from its three faces gives the three points of the triangle closing
        // the gap between the chamfer strips.
        AddFacingTriangle(m, faceCorner(0, s), faceCorner(1, s), faceCorner(2, s), glm::normalize(s));
      }
    }
  }
  return m;
}

MeshData MeshFactory::Sphere(float radius, int segments, int rings) {
  // A height equal to the diameter leaves no straight part, so the capsule's two caps meet as a
  // sphere.
  return Capsule(radius, 2.0f * radius, segments, rings);
}

MeshData MeshFactory::Capsule(float radius, float height, int segments, int rings) {
  MeshData m;
  // Half the straight part: radius 0.5 and height 2 give 0.5. A height below the diameter yields a
  // full sphere, not a flattened one.
  float half = std::max(0.0f, height * 0.5f - radius);
  std::vector<RingPoint> profile;
  int hemi = std::max(2, rings / 2);
  for (int i = 0; i <= hemi; ++i) {  // top cap, pole to equator
    float a = 0.5f * kPi * static_cast<float>(i) / static_cast<float>(hemi);
    profile.push_back({radius * std::sin(a), half + radius * std::cos(a), std::sin(a), std::cos(a)});
  }
  for (int i = 0; i <= hemi; ++i) {  // bottom cap, equator to pole
    float a = 0.5f * kPi + 0.5f * kPi * static_cast<float>(i) / static_cast<float>(hemi);
    // A capsule needs the equator ring twice, at +half and -half, with the straight side between
    // them. For a sphere both would coincide, so the second is left out.
    if (i == 0 && half <= 0.0f) continue;  // a sphere has no straight band
    profile.push_back({radius * std::sin(a), -half + radius * std::cos(a), std::sin(a), std::cos(a)});
  }
  AddLathe(m, profile, segments);
  return m;
}

MeshData MeshFactory::Cylinder(float radius, float height, int segments) {
  MeshData m;
  float h = height * 0.5f;
  AddLathe(m, {{radius, h, 1, 0}, {radius, -h, 1, 0}}, segments);
  AddDisc(m, radius, h, true, segments);
  AddDisc(m, radius, -h, false, segments);
  return m;
}

MeshData MeshFactory::Cone(float radius, float height, int segments) {
  MeshData m;
  float h = height * 0.5f;
  // The side drops by height while it moves out by radius, so its normal is (1, radius / height).
  // Radius 0.5 and height 1 give about (0.89, 0.45) once normalised. Height must not be zero.
  float slope = radius / height;  // normal leans up by the side's slope
  AddLathe(m, {{0.0f, h, 1, slope}, {radius, -h, 1, slope}}, segments);
  AddDisc(m, radius, -h, false, segments);
  return m;
}

MeshData MeshFactory::Plane(float size) {
  MeshData m;
  float h = size * 0.5f;
  AddFacingQuad(m, {-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}, {0, 1, 0});
  return m;
}

MeshData MeshFactory::Build(MeshKind kind) {
  switch (kind) {
    case MeshKind::Cube:
      return Box(glm::vec3(1.0f));
    case MeshKind::Brick:
      return ChamferedBox(glm::vec3(1.0f), 0.14f);
    case MeshKind::Sphere:
      return Sphere(0.5f, 24, 16);
    case MeshKind::Capsule:
      return Capsule(0.5f, 2.0f, 20, 12);
    case MeshKind::Cylinder:
      return Cylinder(0.5f, 2.0f, 24);
    case MeshKind::Cone:
      return Cone(0.5f, 1.0f, 24);
    case MeshKind::Plane:
      return Plane(10.0f);
    case MeshKind::Quad: {
      MeshData m;
      // Listed in this order the corners face +z, so AddFacingQuad reverses them to match the -z
      // normal.
      AddFacingQuad(m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
      return m;
    }
    case MeshKind::Count:
      break;
  }
  return Box(glm::vec3(1.0f));
}

// Same dimensions as Build with fewer segments; kinds not listed here are already simple and use
// the full mesh.
MeshData MeshFactory::BuildShadowProxy(MeshKind kind) {
  switch (kind) {
    case MeshKind::Brick:
      return Box(glm::vec3(1.0f));
    case MeshKind::Sphere:
      return Sphere(0.5f, 10, 6);
    case MeshKind::Capsule:
      return Capsule(0.5f, 2.0f, 10, 6);
    case MeshKind::Cylinder:
      return Cylinder(0.5f, 2.0f, 10);
    case MeshKind::Cone:
      return Cone(0.5f, 1.0f, 10);
    default:
      return Build(kind);
  }
}

// Distances to the farthest point, rounded up so that the sphere never cuts the mesh. The
// cylinder's rim is sqrt(0.5² + 1²) = 1.118 away, hence 1.119.
float MeshFactory::BoundingRadius(MeshKind kind) {
  switch (kind) {
    case MeshKind::Cube:
    case MeshKind::Brick:
      return 0.867f;
    case MeshKind::Sphere:
      return 0.5f;
    case MeshKind::Capsule:
      return 1.0f;
    case MeshKind::Cylinder:
      return 1.119f;
    case MeshKind::Cone:
      return 0.708f;
    case MeshKind::Plane:
      return 7.072f;
    case MeshKind::Quad:
      return 0.708f;
    case MeshKind::Count:
      break;
  }
  return 1.0f;
}

const char* MeshFactory::Name(MeshKind kind) {
  switch (kind) {
    case MeshKind::Cube:
      return "cube";
    case MeshKind::Brick:
      return "brick";
    case MeshKind::Sphere:
      return "sphere";
    case MeshKind::Capsule:
      return "capsule";
    case MeshKind::Cylinder:
      return "cylinder";
    case MeshKind::Cone:
      return "cone";
    case MeshKind::Plane:
      return "plane";
    case MeshKind::Quad:
      return "quad";
    case MeshKind::Count:
      break;
  }
  return "";
}

// Compares with each result of Name, so a new kind placed before Count is found once Name knows
// it. On failure `kind` is left unchanged.
bool MeshFactory::FromName(const std::string& name, MeshKind& kind) {
  for (int i = 0; i < static_cast<int>(MeshKind::Count); ++i) {
    if (name == Name(static_cast<MeshKind>(i))) {
      kind = static_cast<MeshKind>(i);
      return true;
    }
  }
  return false;
}
