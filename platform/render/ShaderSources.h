/*
 * Declares the shader texts as static constants defined once in the .cpp, so editing a shader does
 * not recompile the files that include this header.
 */
#pragma once

/// GLSL 3.30 sources of the renderer's programs.
struct ShaderSources {
  static const char* const kSceneVertex;
  static const char* const kSceneFragment;
  static const char* const kShadowVertex;
  static const char* const kShadowFragment;
  static const char* const kSkyVertex;
  static const char* const kSkyFragment;
  static const char* const kTrailVertex;
  static const char* const kTrailFragment;
  static const char* const kUiVertex;
  static const char* const kUiFragment;
};
