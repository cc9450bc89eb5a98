// The browser build's stand-in for libepoxy: OpenGL ES 3.0 (WebGL 2), plus the one desktop call
// the renderer makes that ES spells differently.
#pragma once
#include <GLES3/gl3.h>

inline void glDrawBuffer(GLenum buffer) {
  glDrawBuffers(1, &buffer);
}
