#pragma once
#include <glm/glm.hpp>
#include <string>

/// A linked GLSL program. Needs a current GL context for every call; owns the program object.
class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  /// Compiles and links; on failure returns false and puts the driver's log in `error`.
  bool Build(const char* name, const char* vertexSource, const char* fragmentSource, std::string* error);
  void Use() const;
  unsigned Id() const { return program; }

  /// Uniform setters; an unknown name (optimised away by the driver) is silently ignored.
  void Set(const char* uniform, int value) const;
  void Set(const char* uniform, float value) const;
  void Set(const char* uniform, const glm::vec2& value) const;
  void Set(const char* uniform, const glm::vec3& value) const;
  void Set(const char* uniform, const glm::vec4& value) const;
  void Set(const char* uniform, const glm::mat4& value) const;

 private:
  int Location(const char* uniform) const;
  unsigned program = 0;
};
