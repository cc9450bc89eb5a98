/*
 * Owns a framebuffer with one colour and one depth-stencil attachment. Without multisampling the
 * colour is a texture that can be sampled; with it both attachments are renderbuffers, whose
 * colour has to be resolved by a blit into a single-sampled target first. The GL context must be
 * current for these calls, including the destructor's. The blits leave framebuffer 0 bound, while
 * Bind leaves this one.
 */
#include "platform/render/GlFramebuffer.h"

#include <epoxy/gl.h>

GlFramebuffer::~GlFramebuffer() {
  Release();
}

void GlFramebuffer::Release() {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (colorIsTexture && color) glDeleteTextures(1, &color);
  if (!colorIsTexture && color) glDeleteRenderbuffers(1, &color);
  if (depth) glDeleteRenderbuffers(1, &depth);
  // Zeroed names make a second Release do nothing, as when the destructor follows a failed Create.
  fbo = color = depth = 0;
  width = height = samples = 0;
}

bool GlFramebuffer::Create(int w, int h, int sampleCount) {
  // Has to come before colorIsTexture changes below, because Release uses the old value to pick
  // the matching delete call.
  Release();
  if (w <= 0 || h <= 0) return false;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  colorIsTexture = sampleCount <= 0;
  if (colorIsTexture) {
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps; this texture has one level and could not be
    // sampled with it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  } else {
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, sampleCount, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  }
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  // Colour and depth need the same sample count, or the framebuffer is incomplete.
  if (colorIsTexture)
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  else
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, sampleCount, GL_DEPTH24_STENCIL8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    Release();
    return false;
  }
  // The size is recorded only on success, so a failed Create leaves 0 by 0.
  width = w;
  height = h;
  samples = sampleCount > 0 ? sampleCount : 0;
  return true;
}

void GlFramebuffer::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, width, height);
}

void GlFramebuffer::BlitTo(const GlFramebuffer* target, bool withDepth) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target ? target->fbo : 0);
  GLbitfield mask = GL_COLOR_BUFFER_BIT | (withDepth ? GL_DEPTH_BUFFER_BIT : 0u);
  // Source and target rectangles match because a multisampled source cannot be scaled, and GL
  // accepts depth only with GL_NEAREST.
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, mask, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlFramebuffer::BlitToWindow(int windowWidth, int windowHeight) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Filtering is needed only when the size changes, such as 540 by 960 shown at 1080 by 1920;
  // equal sizes copy pixel for pixel.
  GLenum filter = (windowWidth == width && windowHeight == height) ? GL_NEAREST : GL_LINEAR;
  glBlitFramebuffer(0, 0, width, height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT, filter);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
