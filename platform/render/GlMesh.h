#pragma once
#include <cstddef>

#include "platform/scene/MeshData.h"

/// A mesh uploaded to the GPU, drawn instanced: per-instance data comes from a separate buffer
/// laid out as InstanceData (see Renderer). Needs a current GL context.
class GlMesh {
 public:
  GlMesh() = default;
  ~GlMesh();
  GlMesh(const GlMesh&) = delete;
  GlMesh& operator=(const GlMesh&) = delete;

  void Upload(const MeshData& data);
  /// Binds the mesh and points the instance attributes at `instanceBuffer` from byte `offset`.
  void BindInstances(unsigned instanceBuffer, size_t offset) const;
  /// Draws `count` instances of the bound mesh.
  void DrawInstanced(int count) const;
  int IndexCount() const { return indexCount; }

 private:
  unsigned vao = 0, vbo = 0, ibo = 0;
  int indexCount = 0;
};
