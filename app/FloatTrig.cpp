// The single-precision trigonometric functions of the C library, defined by the game's executable
// so that every caller uses them: our code and the physics engine's shared library alike (the
// executable's definitions take precedence over libm's). glibc's and emscripten's musl versions
// round differently on a few percent of arguments, which was enough for a seeded match to take
// another course in the browser than on the desktop. Their double-precision functions agree, so
// each of these computes in double and rounds once: one result on every platform we build for.
#include <math.h>

// glibc declares its functions nothrow (__THROW); the definitions must say the same. musl does not.
#ifndef __THROW
#define __THROW
#endif

namespace {
// Through a volatile, so that the compiler cannot turn (float)sin((double)x) back into sinf(x).
double Wide(float x) {
  volatile double d = x;
  return d;
}
}  // namespace

extern "C" {
float sinf(float x) __THROW {
  return static_cast<float>(sin(Wide(x)));
}
float cosf(float x) __THROW {
  return static_cast<float>(cos(Wide(x)));
}
float tanf(float x) __THROW {
  return static_cast<float>(tan(Wide(x)));
}
float asinf(float x) __THROW {
  return static_cast<float>(asin(Wide(x)));
}
float acosf(float x) __THROW {
  return static_cast<float>(acos(Wide(x)));
}
float atanf(float x) __THROW {
  return static_cast<float>(atan(Wide(x)));
}
float atan2f(float y, float x) __THROW {
  return static_cast<float>(atan2(Wide(y), Wide(x)));
}
// Compilers merge a sinf and a cosf of one argument into a sincosf call.
void sincosf(float x, float* s, float* c) __THROW {
  *s = sinf(x);
  *c = cosf(x);
}
}
