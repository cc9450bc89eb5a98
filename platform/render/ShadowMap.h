#pragma once
#include <glm/glm.hpp>

/// Depth map of the sun for soft shadows, fitted around a centre point. Needs a GL context.
class ShadowMap {
 public:
  ShadowMap() = default;
  ~ShadowMap();
  ShadowMap(const ShadowMap&) = delete;
  ShadowMap& operator=(const ShadowMap&) = delete;

  bool Create(int size);
  /// Light view-projection covering a square of half size `radius` around `center`, seen along
  /// `lightDirection`; snapped to whole texels so shadows do not shimmer as the centre moves.
  glm::mat4 Fit(const glm::vec3& center, float radius, const glm::vec3& lightDirection) const;
  /// Binds the map as the render target and clears it.
  void BeginPass() const;
  unsigned Texture() const { return depthTexture; }
  int Size() const { return size; }

 private:
  unsigned fbo = 0, depthTexture = 0;
  int size = 0;
};
