#pragma once
#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/GlFramebuffer.h"
#include "platform/render/GlMesh.h"
#include "platform/render/GlProgram.h"
#include "platform/render/ShadowMap.h"
#include "platform/render/UiRenderer.h"
#include "platform/scene/DrawList.h"

/// Per-instance record of the instanced mesh draws (layout shared with the shaders).
struct InstanceData {
  glm::mat4 model;
  glm::vec4 color;
  glm::vec4 dim;
  glm::vec4 flags;  ///< x: unlit
};

/// What the last frame cost.
struct RenderStats {
  int drawCalls = 0;
  int instances = 0;
  int culled = 0;  ///< meshes outside the view (main pass)
  int triangles = 0;
  int uiDrawCalls = 0;
  int trailVertices = 0;
};

struct RendererOptions {
  int msaaSamples = 4;       ///< 0 turns multisampling off
  int shadowMapSize = 1536;  ///< [texels]
  bool softShadows = true;   ///< four filtered shadow look-ups per pixel, else one
};

/// Forward renderer: sun shadow map, two-tone toon shading, instanced built-in meshes, fading
/// trails, then the UI on top. Draws into its own frame target, which Present copies to the
/// window and ReadPixels reads back. Every call needs the GL context that Init ran with.
class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  bool Init(const RendererOptions& options, std::string* error);
  /// Draws one frame of `list` at `pixelWidth` x `pixelHeight`.
  void Render(const DrawList& list, int pixelWidth, int pixelHeight);
  /// Copies the last frame into the window's framebuffer.
  void Present(int windowPixelWidth, int windowPixelHeight) const;
  /// Blocks until the GPU has finished every submitted command (benchmarks).
  void WaitIdle() const;
  /// Last frame as RGBA rows, top row first.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;

  const RenderStats& Stats() const { return stats; }

 private:
  struct Batch {
    MeshKind mesh;
    size_t offset;  ///< byte offset in the instance buffer
    int count;
  };
  void EnsureTargets(int width, int height);
  void BuildBatches(const DrawList& list, const glm::vec3& eye, const glm::mat4& viewProj,
                    const glm::mat4& lightViewProj);
  void DrawBatches(const std::vector<Batch>& batches, bool shadowProxies);
  void DrawTrails(const DrawList& list, const glm::mat4& viewProj);

  RendererOptions options;
  GlProgram sceneProgram, shadowProgram, skyProgram, trailProgram;
  std::array<std::unique_ptr<GlMesh>, static_cast<size_t>(MeshKind::Count)> meshes, shadowMeshes;
  ShadowMap shadowMap;
  GlFramebuffer multisample, frame;
  UiRenderer ui;
  unsigned instanceBuffer = 0, skyVao = 0, trailVao = 0, trailBuffer = 0;
  size_t instanceCapacity = 0, trailCapacity = 0;  ///< [bytes]
  std::vector<InstanceData> instances;
  std::vector<Batch> opaqueBatches, shadowBatches, transparentBatches;
  std::vector<float> trailVertices;
  std::vector<std::vector<InstanceData>> buckets;
  RenderStats stats;
  bool ready = false;
};
