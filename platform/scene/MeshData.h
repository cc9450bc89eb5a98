#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

/// One vertex of a built-in mesh: position and normal in the mesh's own space.
struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
};

/// Triangle list on the CPU side, counter-clockwise front faces.
class MeshData {
 public:
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;

  /// Appends a vertex and returns its index.
  uint32_t AddVertex(const glm::vec3& position, const glm::vec3& normal);
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
  /// Flat quad a-b-c-d (counter-clockwise seen from the front) with the given normal.
  void AddQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
               const glm::vec3& normal);
  /// Appends `other` with every vertex moved through `transform`.
  void Append(const MeshData& other, const glm::mat4& transform);
  /// Axis-aligned bounds of the vertices; both zero for an empty mesh.
  void Bounds(glm::vec3& min, glm::vec3& max) const;
};
