/*
 * Owns a depth texture with its framebuffer and computes the light matrix that goes with it.
 * Create has to succeed before BeginPass, because the size it stores sets the viewport and the
 * texel snapping in Fit. BeginPass leaves the map bound, so the caller must restore its own
 * framebuffer and viewport afterwards.
 */
#include "platform/render/ShadowMap.h"

#include <epoxy/gl.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

ShadowMap::~ShadowMap() {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (depthTexture) glDeleteTextures(1, &depthTexture);
}

bool ShadowMap::Create(int mapSize) {
  glGenTextures(1, &depthTexture);
  glBindTexture(GL_TEXTURE_2D, depthTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, mapSize, mapSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Makes sampler2DShadow lookups return a filtered comparison result instead of the raw depth.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // A size of 0 after a failure also turns off the snapping in Fit.
  size = ok ? mapSize : 0;
  return ok;
}

glm::mat4 ShadowMap::Fit(const glm::vec3& center, float radius, const glm::vec3& lightDirection) const {
  glm::vec3 dir = glm::length(lightDirection) > 1e-6f ? glm::normalize(lightDirection) : glm::vec3(0, -1, 0);
  // For a nearly vertical light the Y axis would be parallel to the view direction and lookAt
  // would degenerate.
  glm::vec3 up = std::fabs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  // Radius 20 gives a range of 120 with the eye 60 back, so the centre sits mid-depth.
  const float depthRange = 4.0f * radius + 40.0f;
  glm::mat4 view = glm::lookAt(center - dir * (depthRange * 0.5f), center, up);
  glm::mat4 proj = glm::ortho(-radius, radius, -radius, radius, 0.1f, depthRange);
  glm::mat4 vp = proj * view;
  if (size > 0) {
    // Move by whole texels only.
    glm::vec4 origin = vp * glm::vec4(0, 0, 0, 1);
    // Clip space is 2 wide, hence half the size: at 1000 texels, x = 0.1234 is 61.7 texels, rounds
    // to 62 and shifts the matrix by 0.0006.
    float texels = static_cast<float>(size) * 0.5f;
    glm::vec2 o(origin.x * texels, origin.y * texels);
    glm::vec2 snapped(std::round(o.x), std::round(o.y));
    glm::vec2 delta = (snapped - o) / texels;
    vp = glm::translate(glm::mat4(1.0f), glm::vec3(delta, 0.0f)) * vp;
  }
  return vp;
}

void ShadowMap::BeginPass() const {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, size, size);
  glClear(GL_DEPTH_BUFFER_BIT);
}
