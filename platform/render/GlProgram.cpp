/*
 * Turns a pair of shader sources into a linked program and sets its uniforms by name. Build adapts
 * and compiles each stage, links them, and replaces the held program only when all of that worked.
 * The Set overloads look the location up in the held program but write to whichever program is
 * current, so Use has to come first.
 */
#include "platform/render/GlProgram.h"

#include <epoxy/gl.h>

#include <glm/gtc/type_ptr.hpp>
#include <string>

namespace {

/// The shaders are written for desktop GLSL 3.30. WebGL 2 takes GLSL ES 3.00, which reads the same
/// sources once the version line is swapped and default precisions are declared.
std::string ForThisContext(const char* source) {
  std::string text(source);
#ifdef __EMSCRIPTEN__
  const std::string desktop = "#version 330 core\n";
  if (text.rfind(desktop, 0) == 0) {
    // Only a source that begins with exactly this version line is rewritten; any other text passes
    // through unchanged.
    text.replace(
        0, desktop.size(),
        "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n");
  }
#endif
  return text;
}

GLuint CompileStage(GLenum stage, const char* desktopSource, const char* name, std::string* error) {
  GLuint shader = glCreateShader(stage);
  const std::string text = ForThisContext(desktopSource);
  const char* source = text.c_str();
  // GL copies the text during this call, so the local string may go out of scope afterwards.
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    if (error)
      *error = std::string(name) + (stage == GL_VERTEX_SHADER ? " (vertex): " : " (fragment): ") + log;
    // The caller gets 0 for a failed stage, so the shader object has to be deleted here.
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GlProgram::~GlProgram() {
  if (program) glDeleteProgram(program);
}

bool GlProgram::Build(const char* name, const char* vertexSource, const char* fragmentSource,
                      std::string* error) {
  GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexSource, name, error);
  if (!vs) return false;
  GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, name, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Shaders attached to a program are only flagged for deletion here; they go away with the
  // program, so both link outcomes need no further cleanup.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    if (error) *error = std::string(name) + " (link): " + log;
    glDeleteProgram(p);
    return false;
  }
  // The earlier program survives until this point, so a failed rebuild leaves it usable.
  if (program) glDeleteProgram(program);
  program = p;
  return true;
}

void GlProgram::Use() const {
  glUseProgram(program);
}

int GlProgram::Location(const char* uniform) const {
  // Yields -1 for an unknown name, a location that the glUniform calls ignore.
  return glGetUniformLocation(program, uniform);
}

void GlProgram::Set(const char* uniform, int value) const {
  glUniform1i(Location(uniform), value);
}
void GlProgram::Set(const char* uniform, float value) const {
  glUniform1f(Location(uniform), value);
}
void GlProgram::Set(const char* uniform, const glm::vec2& value) const {
  glUniform2fv(Location(uniform), 1, glm::value_ptr(value));
}
void GlProgram::Set(const char* uniform, const glm::vec3& value) const {
  glUniform3fv(Location(uniform), 1, glm::value_ptr(value));
}
void GlProgram::Set(const char* uniform, const glm::vec4& value) const {
  glUniform4fv(Location(uniform), 1, glm::value_ptr(value));
}
void GlProgram::Set(const char* uniform, const glm::mat4& value) const {
  // No transpose is requested because glm stores matrices by column, as GL expects.
  glUniformMatrix4fv(Location(uniform), 1, GL_FALSE, glm::value_ptr(value));
}
