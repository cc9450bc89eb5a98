/*
 * Draws a frame from a draw list in fixed stages: shadow map, sky, opaque meshes, trails,
 * see-through meshes, then the UI. Init must succeed before Render does any work. BuildBatches
 * sorts the visible meshes into three batch lists that index one shared instance buffer, and
 * DrawBatches replays a list with either the full or the shadow meshes. The result ends up in the
 * single-sample frame target, which Present and ReadPixels use. Passes share GL state, so each one
 * restores the culling, blending and depth settings that the next relies on.
 */
#include "platform/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/render/ShaderSources.h"
#include "platform/scene/MeshFactory.h"

namespace {

constexpr size_t kMeshKinds = static_cast<size_t>(MeshKind::Count);

// A NaN position would pass the frustum test, since comparisons with NaN are false, so
// BuildBatches filters such matrices out with this first.
bool Finite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

glm::vec3 Saturate(const glm::vec3& c) {
  return glm::clamp(c, glm::vec3(0.0f), glm::vec3(1.0f));
}

/// The six planes of a view-projection, for sphere tests.
struct Frustum {
  glm::vec4 planes[6];
  explicit Frustum(const glm::mat4& m) {
    // After the transpose, t[i] is row i of the matrix. A point is inside when -w <= x <= w, and
    // likewise for y and z, so each plane is the w row plus or minus another row.
    glm::mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    // Unit normals make the plane equation a true distance that can be compared with a radius. The
    // lower bound avoids dividing by zero for a degenerate matrix.
    for (glm::vec4& p : planes) p /= std::max(glm::length(glm::vec3(p)), 1e-12f);
  }
  // Rejects a sphere only when it lies wholly behind one plane. One near a corner may pass while
  // being outside, which costs a draw but loses nothing visible.
  bool Sees(const glm::vec3& centre, float radius) const {
    for (const glm::vec4& p : planes)
      if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
    return true;
  }
};

/// Bounding sphere of a mesh instance.
float InstanceRadius(const MeshDraw& d) {
  // The longest matrix column is the largest axis scale, so scales of 1, 2 and 3 enlarge the
  // mesh's radius by 3.
  float s = std::max(glm::length(glm::vec3(d.model[0])),
                     std::max(glm::length(glm::vec3(d.model[1])), glm::length(glm::vec3(d.model[2]))));
  return s * MeshFactory::BoundingRadius(d.mesh);
}

}  // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() {
  if (instanceBuffer) glDeleteBuffers(1, &instanceBuffer);
  if (trailBuffer) glDeleteBuffers(1, &trailBuffer);
  if (skyVao) glDeleteVertexArrays(1, &skyVao);
  if (trailVao) glDeleteVertexArrays(1, &trailVao);
}

// Stops at the first failure and sets ready only at the very end, so Render does nothing after a
// failed Init.
bool Renderer::Init(const RendererOptions& opts, std::string* error) {
  options = opts;
  if (!sceneProgram.Build("scene", ShaderSources::kSceneVertex, ShaderSources::kSceneFragment, error))
    return false;
  if (!shadowProgram.Build("shadow", ShaderSources::kShadowVertex, ShaderSources::kShadowFragment, error))
    return false;
  if (!skyProgram.Build("sky", ShaderSources::kSkyVertex, ShaderSources::kSkyFragment, error)) return false;
  if (!trailProgram.Build("trail", ShaderSources::kTrailVertex, ShaderSources::kTrailFragment, error))
    return false;
  if (!ui.Init(error)) return false;
  // Each mesh is stored at the index of its MeshKind value, which lets DrawBatches look it up
  // directly.
  for (size_t i = 0; i < kMeshKinds; ++i) {
    meshes[i] = std::make_unique<GlMesh>();
    meshes[i]->Upload(MeshFactory::Build(static_cast<MeshKind>(i)));
    shadowMeshes[i] = std::make_unique<GlMesh>();
    shadowMeshes[i]->Upload(MeshFactory::BuildShadowProxy(static_cast<MeshKind>(i)));
  }
  if (!shadowMap.Create(std::clamp(options.shadowMapSize, 256, 8192))) {
    if (error) *error = "shadow map framebuffer incomplete";
    return false;
  }
  glGenBuffers(1, &instanceBuffer);
  // The sky draw uses no vertex attributes, but a core profile context still requires a bound
  // vertex array.
  glGenVertexArrays(1, &skyVao);
  glGenVertexArrays(1, &trailVao);
  glGenBuffers(1, &trailBuffer);
  glBindVertexArray(trailVao);
  glBindBuffer(GL_ARRAY_BUFFER, trailBuffer);
  glEnableVertexAttribArray(0);
  // A trail vertex is 7 floats, or 28 bytes: position at byte 0 and RGBA at byte 12. DrawTrails
  // must push its values in this order.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  buckets.resize(kMeshKinds);
  ready = true;
  return true;
}

void Renderer::EnsureTargets(int width, int height) {
  if (frame.Width() != width || frame.Height() != height) frame.Create(width, height, 0);
  if (options.msaaSamples > 0 && (multisample.Width() != width || multisample.Height() != height)) {
    // Render also checks options.msaaSamples, so after a failure it draws straight into frame, and
    // the failing creation is not retried on each frame.
    if (!multisample.Create(width, height, options.msaaSamples))
      options.msaaSamples = 0;  // fall back for good
  }
}

// Fills instances with the opaque, shadow and see-through records in that order and uploads them
// once. A mesh that is both seen and casting a shadow gets a record in each section.
void Renderer::BuildBatches(const DrawList& list, const glm::vec3& eye, const glm::mat4& viewProj,
                            const glm::mat4& lightViewProj) {
  const Frustum view(viewProj), sun(lightViewProj);
  instances.clear();
  opaqueBatches.clear();
  shadowBatches.clear();
  transparentBatches.clear();
  auto toInstance = [](const MeshDraw& d) {
    return InstanceData{d.model, d.color, d.dimColor, glm::vec4(d.unlit ? 1.0f : 0.0f, 0, 0, 0)};
  };
  // Turns each non-empty bucket into one batch and empties it for the next use. The offset is
  // taken before the records are appended: with 10 records of 112 bytes already stored, the next
  // batch starts at byte 1120.
  auto flush = [&](std::vector<Batch>& out) {
    for (size_t k = 0; k < kMeshKinds; ++k) {
      if (buckets[k].empty()) continue;
      out.push_back({static_cast<MeshKind>(k), instances.size() * sizeof(InstanceData),
                     static_cast<int>(buckets[k].size())});
      instances.insert(instances.end(), buckets[k].begin(), buckets[k].end());
      buckets[k].clear();
    }
  };
  // Opaque, bucketed by mesh: one draw call per mesh kind.
  for (const MeshDraw& d : list.meshes) {
    // The see-through loop below uses the same 0.995 limit from the other side, so no mesh is
    // drawn in both.
    if (d.color.a < 0.995f || !Finite(d.model)) continue;
    size_t k = static_cast<size_t>(d.mesh);
    if (k >= kMeshKinds) continue;
    if (!view.Sees(glm::vec3(d.model[3]), InstanceRadius(d))) {
      ++stats.culled;
      continue;
    }
    buckets[k].push_back(toInstance(d));
  }
  flush(opaqueBatches);
  for (const MeshDraw& d : list.meshes) {
    // Tested against the light's volume instead of the camera's, because a mesh out of view can
    // still throw a shadow into it. A mesh with alpha 0.7 is blended yet casts a full shadow.
    if (!d.castShadow || d.unlit || d.color.a < 0.5f || !Finite(d.model)) continue;
    size_t k = static_cast<size_t>(d.mesh);
    if (k < kMeshKinds && sun.Sees(glm::vec3(d.model[3]), InstanceRadius(d)))
      buckets[k].push_back(toInstance(d));
  }
  flush(shadowBatches);
  // See-through, far to near; runs of one mesh share a draw call.
  std::vector<std::pair<float, const MeshDraw*>> order;
  for (const MeshDraw& d : list.meshes) {
    if (d.color.a >= 0.995f || d.color.a <= 0.0f || !Finite(d.model)) continue;
    if (static_cast<size_t>(d.mesh) >= kMeshKinds) continue;
    if (!view.Sees(glm::vec3(d.model[3]), InstanceRadius(d))) {
      ++stats.culled;
      continue;
    }
    glm::vec3 p(d.model[3]);
    // Squared distance sorts the same as distance and saves a square root.
    order.push_back({glm::dot(p - eye, p - eye), &d});
  }
  // The stable sort keeps meshes at equal distance in list order, so their blending does not
  // change between frames with the same list.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [dist, d] : order) {
    // Only neighbours in the sorted order are merged: kinds A, A, B, A make three batches, because
    // joining the last A to the first would break the far-to-near order.
    if (transparentBatches.empty() || transparentBatches.back().mesh != d->mesh) {
      transparentBatches.push_back({d->mesh, instances.size() * sizeof(InstanceData), 0});
    }
    instances.push_back(toInstance(*d));
    ++transparentBatches.back().count;
  }

  size_t bytes = instances.size() * sizeof(InstanceData);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  if (bytes > instanceCapacity) {
    // Growth at least doubles the storage, so a slowly rising instance count does not raise the
    // capacity on every frame.
    instanceCapacity = std::max(bytes, instanceCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
  } else {
    // Orphan the old storage so the driver need not wait for the previous frame.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
  }
  if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
}

void Renderer::DrawBatches(const std::vector<Batch>& batches, bool shadowProxies) {
  for (const Batch& b : batches) {
    const GlMesh& mesh = *(shadowProxies ? shadowMeshes : meshes)[static_cast<size_t>(b.mesh)];
    mesh.BindInstances(instanceBuffer, b.offset);
    mesh.DrawInstanced(b.count);
    ++stats.drawCalls;
    // IndexCount counts three indices per triangle: 36 indices drawn 10 times add 120.
    stats.triangles += mesh.IndexCount() / 3 * b.count;
  }
  glBindVertexArray(0);
}

// Builds each trail as a flat ribbon turned towards the camera. It runs after the opaque meshes so
// that their depth hides the trail parts behind them.
void Renderer::DrawTrails(const DrawList& list, const glm::mat4& viewProj) {
  trailVertices.clear();
  const glm::vec3 eye = list.camera.position;
  auto push = [this](const glm::vec3& p, const glm::vec4& c) {
    trailVertices.insert(trailVertices.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a});
  };
  for (const TrailDraw& t : list.trails) {
    size_t n = t.points.size();
    if (n < 2) continue;
    std::vector<glm::vec3> left(n), right(n);
    std::vector<glm::vec4> colors(n);
    for (size_t i = 0; i < n; ++i) {
      const glm::vec3& p = t.points[i];
      // The direction spans both neighbours of a point; at either end the index is clamped,
      // leaving the single adjoining segment.
      glm::vec3 tangent = t.points[std::min(i + 1, n - 1)] - t.points[i > 0 ? i - 1 : 0];
      glm::vec3 side = glm::cross(tangent, eye - p);
      float len = glm::length(side);
      // The cross product vanishes when points coincide or the trail runs straight at the eye, so
      // a fixed axis avoids dividing by zero.
      side = len > 1e-6f ? side / len : glm::vec3(1, 0, 0);
      // Points without a fade entry count as unfaded.
      float fade = i < t.fade.size() ? std::clamp(t.fade[i], 0.0f, 1.0f) : 0.0f;
      // Fading narrows and thins the ribbon together: fade 0.5 leaves 65% of the width and 25% of
      // the alpha, while fade 1 leaves 30% and none.
      float half = 0.5f * t.width * (1.0f - 0.7f * fade);
      left[i] = p - side * half;
      right[i] = p + side * half;
      colors[i] = glm::vec4(glm::vec3(t.color), t.color.a * (1.0f - fade) * (1.0f - fade));
    }
    // Two triangles join each pair of neighbouring points, so 4 points give 18 vertices.
    for (size_t i = 0; i + 1 < n; ++i) {
      push(left[i], colors[i]);
      push(right[i], colors[i]);
      push(right[i + 1], colors[i + 1]);
      push(left[i], colors[i]);
      push(right[i + 1], colors[i + 1]);
      push(left[i + 1], colors[i + 1]);
    }
  }
  if (trailVertices.empty()) return;
  size_t bytes = trailVertices.size() * sizeof(float);
  glBindVertexArray(trailVao);
  glBindBuffer(GL_ARRAY_BUFFER, trailBuffer);
  if (bytes > trailCapacity) trailCapacity = std::max(bytes, trailCapacity * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(trailCapacity), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), trailVertices.data());
  trailProgram.Use();
  trailProgram.Set("uViewProj", viewProj);
  // The ribbon's winding depends on the viewpoint, so culling could drop it. Depth writes are off
  // so that trails do not block the see-through meshes drawn later.
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // The source colour is added unscaled, so this blending expects shader output already multiplied
  // by alpha.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  int count = static_cast<int>(trailVertices.size() / 7);
  glDrawArrays(GL_TRIANGLES, 0, count);
  stats.drawCalls++;
  stats.trailVertices = count;
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glBindVertexArray(0);
}

void Renderer::Render(const DrawList& list, int pixelWidth, int pixelHeight) {
  stats = RenderStats{};
  // The statistics are cleared before this test, so a skipped frame reports zeros.
  if (!ready || pixelWidth <= 0 || pixelHeight <= 0) return;
  EnsureTargets(pixelWidth, pixelHeight);
  if (!frame.Valid()) return;

  const CameraView& cam = list.camera;
  const LightSettings& light = list.light;
  float aspect = static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight);
  glm::mat4 viewProj = cam.ProjectionMatrix(aspect) * cam.ViewMatrix();
  // Normalising a zero vector would give NaN, so a missing direction becomes straight down.
  glm::vec3 lightDir =
      glm::length(light.direction) > 1e-6f ? glm::normalize(light.direction) : glm::vec3(0, -1, 0);
  glm::mat4 lightViewProj = shadowMap.Fit(light.shadowCenter, std::max(light.shadowRadius, 1.0f), lightDir);

  BuildBatches(list, cam.position, viewProj, lightViewProj);
  stats.instances = static_cast<int>(instances.size());

  // Shadow pass.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  shadowMap.BeginPass();
  // Pushes the stored depths slightly away from the light, so that surfaces do not shadow
  // themselves through rounding.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  shadowProgram.Use();
  shadowProgram.Set("uLightViewProj", lightViewProj);
  DrawBatches(shadowBatches, true);
  glDisable(GL_POLYGON_OFFSET_FILL);

  // Scene pass.
  const GlFramebuffer& target = multisample.Valid() && options.msaaSamples > 0 ? multisample : frame;
  target.Bind();
  glm::vec3 background = Saturate(glm::vec3(cam.background));
  // Moves the background 35% of the way to white: a channel of 0.2 becomes 0.48. The same colour
  // serves as fog, so distant meshes fade into the horizon.
  glm::vec3 horizon = Saturate(glm::mix(background, glm::vec3(1.0f), 0.35f));
  glm::vec3 zenith = Saturate(background * glm::vec3(0.82f, 0.9f, 1.0f));
  glClearColor(horizon.r, horizon.g, horizon.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // With the depth test off nothing is written to depth either, so the sky stays behind everything
  // drawn later.
  glDisable(GL_DEPTH_TEST);
  skyProgram.Use();
  skyProgram.Set("uHorizon", horizon);
  skyProgram.Set("uZenith", zenith);
  glBindVertexArray(skyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  stats.drawCalls++;
  glEnable(GL_DEPTH_TEST);

  glFrontFace(GL_CW);  // the mirrored view (see CameraView::ViewMatrix)
  sceneProgram.Use();
  sceneProgram.Set("uViewProj", viewProj);
  sceneProgram.Set("uLightViewProj", lightViewProj);
  // Scales with the world size covered by a shadow texel: radius 48 on a 1536-texel map gives
  // about 0.078.
  sceneProgram.Set("uNormalOffset",
                   2.5f * light.shadowRadius / static_cast<float>(std::max(shadowMap.Size(), 1)));
  sceneProgram.Set("uToLight", -lightDir);
  sceneProgram.Set("uCameraPos", cam.position);
  sceneProgram.Set("uShadowSoft", options.softShadows ? 1 : 0);
  sceneProgram.Set("uShadowTexel", 1.0f / static_cast<float>(std::max(shadowMap.Size(), 1)));
  sceneProgram.Set("uShadowStrength", std::clamp(light.shadowStrength, 0.0f, 1.0f));
  sceneProgram.Set("uAmbient", std::clamp(light.ambient, 0.0f, 1.0f));
  sceneProgram.Set("uFogColor", horizon);
  // Keeps the fog range from being empty or reversed: start 50 with end 40 becomes 50 to 50.01.
  sceneProgram.Set("uFog", glm::vec2(light.fogStart, std::max(light.fogEnd, light.fogStart + 0.01f)));
  // The sampler takes the unit number, which must match the GL_TEXTURE1 selected below. Unit 0 is
  // made active again afterwards.
  sceneProgram.Set("uShadowMap", 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowMap.Texture());
  glActiveTexture(GL_TEXTURE0);
  DrawBatches(opaqueBatches, false);

  DrawTrails(list, viewProj);

  if (!transparentBatches.empty()) {
    // DrawTrails may have switched programs. The uniforms set above are stored in the program
    // object and need not be sent again.
    sceneProgram.Use();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawBatches(transparentBatches, false);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // Restores the winding that the next frame's shadow pass runs with, since that pass does not set
  // it.
  glFrontFace(GL_CCW);
  // Resolves the multisampled image before the UI is drawn, so the UI goes straight into the
  // single-sample frame.
  if (&target != &frame) target.BlitTo(&frame, false);

  frame.Bind();
  stats.uiDrawCalls = ui.Draw(list.ui, pixelWidth, pixelHeight);
  stats.drawCalls += stats.uiDrawCalls;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Present(int windowPixelWidth, int windowPixelHeight) const {
  if (!frame.Valid()) return;
  frame.BlitToWindow(windowPixelWidth, windowPixelHeight);
}

void Renderer::WaitIdle() const {
  glFinish();
}

bool Renderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
  // On failure the caller's buffer and sizes stay as they were.
  if (!frame.Valid()) return false;
  width = frame.Width();
  height = frame.Height();
  std::vector<uint8_t> raw(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame.Id());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL rows start at the bottom.
  rgba.resize(raw.size());
  size_t row = static_cast<size_t>(width) * 4;
  // Copies the rows in reverse: with height 3, output row 0 comes from GL row 2.
  for (int y = 0; y < height; ++y) {
    std::copy_n(raw.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(height - 1 - y) * row), row,
                rgba.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y) * row));
  }
  // The frame holds premultiplied colour over an opaque sky, so alpha is 1 everywhere that counts.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return true;
}
