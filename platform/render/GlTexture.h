#pragma once
#include <cstdint>

/// An RGBA8 texture with linear filtering and clamped edges. Needs a GL context.
class GlTexture {
 public:
  GlTexture() = default;
  ~GlTexture();
  GlTexture(const GlTexture&) = delete;
  GlTexture& operator=(const GlTexture&) = delete;
  GlTexture(GlTexture&& other) noexcept;
  GlTexture& operator=(GlTexture&& other) noexcept;

  /// Uploads `width` x `height` pixels, rows top first, 4 bytes each; `premultiply` multiplies
  /// colour by alpha first (the UI blends premultiplied).
  void Upload(int width, int height, const uint8_t* rgba, bool premultiply);
  void Bind(int unit) const;
  int Width() const { return width; }
  int Height() const { return height; }
  bool Valid() const { return id != 0; }

 private:
  unsigned id = 0;
  int width = 0, height = 0;
};
