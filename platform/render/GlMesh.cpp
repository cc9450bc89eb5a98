/*
 * Keeps one indexed triangle mesh in GPU buffers and draws many copies of it per call. Upload
 * fills the buffers and records the per-vertex attributes, but only enables the per-instance ones.
 * BindInstances must therefore point those into an instance buffer before DrawInstanced runs, and
 * DrawInstanced relies on the vertex array that BindInstances left bound.
 */
#include "platform/render/GlMesh.h"

#include <epoxy/gl.h>

#include "platform/render/Renderer.h"

namespace {

const void* ByteOffset(size_t offset) {
  return reinterpret_cast<const void*>(offset);
}

}  // namespace

GlMesh::~GlMesh() {
  if (ibo) glDeleteBuffers(1, &ibo);
  if (vbo) glDeleteBuffers(1, &vbo);
  if (vao) glDeleteVertexArrays(1, &vao);
}

void GlMesh::Upload(const MeshData& data) {
  if (!vao) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
  }
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  // The vertex array remembers the element buffer binding, so this must happen while vao is bound;
  // later draws then need no rebind.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        ByteOffset(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        ByteOffset(offsetof(MeshVertex, normal)));
  for (GLuint loc = 2; loc <= 8; ++loc) {
    glEnableVertexAttribArray(loc);
    // Divisor 1 advances the attribute once per instance instead of once per vertex.
    glVertexAttribDivisor(loc, 1);
  }
  glBindVertexArray(0);
  indexCount = static_cast<int>(data.indices.size());
}

void GlMesh::BindInstances(unsigned instanceBuffer, size_t offset) const {
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  const GLsizei stride = sizeof(InstanceData);
  // A mat4 attribute takes four vec4 locations, so model fills 2 to 5, one 16-byte column each;
  // column 2 starts 32 bytes into it.
  for (GLuint i = 0; i < 4; ++i) {
    glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, stride,
                          ByteOffset(offset + offsetof(InstanceData, model) + i * 16));
  }
  glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, ByteOffset(offset + offsetof(InstanceData, color)));
  glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, ByteOffset(offset + offsetof(InstanceData, dim)));
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, ByteOffset(offset + offsetof(InstanceData, flags)));
}

void GlMesh::DrawInstanced(int count) const {
  glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr, count);
}
