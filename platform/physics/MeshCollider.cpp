/*
 * Turns a mesh collider's settings into a triangle-mesh description, and into a key that stands
 * for them without copying the vertices.
 */
#include "platform/physics/MeshCollider.h"

#include "platform/core/Log.h"

namespace {

void Primitive(const std::string& name, std::vector<Vector3>& v, std::vector<int>& i) {
  if (name == "cube") {
    // Bits 0, 1 and 2 of k choose the sign of x, y and z: corner 5 is (0.5, -0.5, 0.5).
    for (int k = 0; k < 8; ++k)
      v.push_back({(k & 1) ? 0.5f : -0.5f, (k & 2) ? 0.5f : -0.5f, (k & 4) ? 0.5f : -0.5f});
    i = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
         2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  } else if (name == "plane") {
    v = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    i = {0, 2, 1, 0, 3, 2};
  } else if (name == "quad") {
    v = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    i = {0, 1, 2, 0, 2, 3};
  }
}

}  // namespace

ShapeDesc MeshCollider::BuildShape(Vector3 lossyScale) const {
  ShapeDesc s;
  s.type = ShapeType::TriangleMesh;
  if (mesh.empty()) {
    s.vertices = vertices;
    s.indices = indices;
  } else {
    Primitive(mesh, s.vertices, s.indices);
    if (s.indices.empty()) Log::Error("MeshCollider: unknown mesh \"" + mesh + "\" (cube, plane or quad)");
  }
  // The centre is baked in before scaling, so it scales too. s.center is not set, as the body
  // builder adds that to the vertices as well.
  for (Vector3& p : s.vertices) p = Vector3::Scale(p + center, lossyScale);
  return s;
}

ShapeKey MeshCollider::Key() const {
  ShapeKey k;
  k.type = ShapeType::TriangleMesh;
  k.center = center;
  k.mesh = mesh;
  k.vertexCount = vertices.size();
  k.indexCount = indices.size();
  return k;
}
