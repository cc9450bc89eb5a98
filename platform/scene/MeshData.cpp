/*
 * Grows an indexed triangle mesh from vertices, triangles, quads and whole other meshes, and
 * measures its extent.
 */
#include "platform/scene/MeshData.h"

#include <algorithm>

uint32_t MeshData::AddVertex(const glm::vec3& position, const glm::vec3& normal) {
  vertices.push_back({position, normal});
  return static_cast<uint32_t>(vertices.size() - 1);
}

void MeshData::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
  indices.push_back(a);
  indices.push_back(b);
  indices.push_back(c);
}

// The four vertices are new, not shared with neighbours, so the face keeps its own flat normal;
// the split runs along a-c.
void MeshData::AddQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                       const glm::vec3& normal) {
  uint32_t ia = AddVertex(a, normal);
  uint32_t ib = AddVertex(b, normal);
  uint32_t ic = AddVertex(c, normal);
  uint32_t id = AddVertex(d, normal);
  AddTriangle(ia, ib, ic);
  AddTriangle(ia, ic, id);
}

void MeshData::Append(const MeshData& other, const glm::mat4& transform) {
  // Taken before any vertex is added, so the other mesh's indices can be shifted past the existing
  // ones.
  uint32_t base = static_cast<uint32_t>(vertices.size());
  // The inverse transpose keeps normals perpendicular under uneven scaling; it needs an invertible
  // transform.
  glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
  for (const MeshVertex& v : other.vertices) {
    vertices.push_back(
        {glm::vec3(transform * glm::vec4(v.position, 1.0f)), glm::normalize(normalMatrix * v.normal)});
  }
  for (uint32_t i : other.indices) indices.push_back(base + i);
}

void MeshData::Bounds(glm::vec3& min, glm::vec3& max) const {
  if (vertices.empty()) {
    min = max = glm::vec3(0.0f);
    return;
  }
  min = max = vertices[0].position;
  for (const MeshVertex& v : vertices) {
    min = glm::min(min, v.position);
    max = glm::max(max, v.position);
  }
}
