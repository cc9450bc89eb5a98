/*
 * Owns one 2D texture object, created on the first Upload and refilled by later ones. Moving hands
 * the object over and leaves the source with id 0, so that only one owner deletes it. Upload and
 * Bind both change the texture binding of a unit.
 */
#include "platform/render/GlTexture.h"

#include <epoxy/gl.h>

#include <utility>
#include <vector>

GlTexture::~GlTexture() {
  if (id) glDeleteTextures(1, &id);
}

GlTexture::GlTexture(GlTexture&& other) noexcept
    : id(std::exchange(other.id, 0u)), width(other.width), height(other.height) {}

GlTexture& GlTexture::operator=(GlTexture&& other) noexcept {
  if (this != &other) {
    if (id) glDeleteTextures(1, &id);
    id = std::exchange(other.id, 0u);
    width = other.width;
    height = other.height;
  }
  return *this;
}

void GlTexture::Upload(int w, int h, const uint8_t* rgba, bool premultiply) {
  // Unusable input leaves any earlier texture and its size untouched.
  if (w <= 0 || h <= 0 || !rgba) return;
  std::vector<uint8_t> scratch;
  if (premultiply) {
    scratch.assign(rgba, rgba + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (size_t i = 0; i < scratch.size(); i += 4) {
      unsigned a = scratch[i + 3];
      // Adding 127 rounds the division to nearest: colour 201 at alpha 128 gives (25728 + 127) /
      // 255 = 101, where plain truncation gives 100.
      for (size_t c = 0; c < 3; ++c) scratch[i + c] = static_cast<uint8_t>((scratch[i + c] * a + 127) / 255);
    }
    rgba = scratch.data();
  }
  if (!id) glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  width = w;
  height = h;
}

void GlTexture::Bind(int unit) const {
  glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
  glBindTexture(GL_TEXTURE_2D, id);
}
