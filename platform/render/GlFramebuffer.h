#pragma once

/// An off-screen colour + depth target. With samples > 0 it is multisampled (renderbuffers, resolve
/// it with BlitTo); otherwise its colour is a texture that can be read back. Needs a GL context.
class GlFramebuffer {
 public:
  GlFramebuffer() = default;
  ~GlFramebuffer();
  GlFramebuffer(const GlFramebuffer&) = delete;
  GlFramebuffer& operator=(const GlFramebuffer&) = delete;

  /// (Re)creates the target; false when the driver rejects it (for example an unsupported sample count).
  bool Create(int width, int height, int samples);
  void Release();
  void Bind() const;
  /// Copies colour (and depth) into `target` (nullptr: the window) at the same size.
  void BlitTo(const GlFramebuffer* target, bool depth) const;
  /// Copies colour into the window's framebuffer scaled to `windowWidth` x `windowHeight`.
  void BlitToWindow(int windowWidth, int windowHeight) const;

  int Width() const { return width; }
  int Height() const { return height; }
  bool Valid() const { return fbo != 0; }
  unsigned Id() const { return fbo; }

 private:
  unsigned fbo = 0, color = 0, depth = 0;
  bool colorIsTexture = false;
  int width = 0, height = 0, samples = 0;
};
