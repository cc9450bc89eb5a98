#pragma once
#include <string_view>

/// How much the renderer spends per frame. A software rasteriser (Mesa's llvmpipe or softpipe,
/// SwiftShader) runs every fragment on the CPU, where 4x multisampling alone costs about half the
/// frame and a demolition's debris fills the screen; there the cheaper settings keep the game fluid.
struct RenderQuality {
  static constexpr int kAutoMsaa = -1;  ///< let the renderer's kind decide

  int msaaSamples = 4;
  int shadowMapSize = 1536;  ///< [texels]
  bool softShadows = true;   ///< four filtered shadow look-ups per pixel, else one
  float debrisShare = 1.0f;  ///< share of a debris burst's particles that are made [0, 1]
  bool softwareRenderer = false;

  /// True when the GL_RENDERER string names a software rasteriser.
  static bool IsSoftware(std::string_view glRenderer);
  /// The settings for `glRenderer`; `msaaChoice` 0, 2, 4 or 8 overrides the multisampling (other
  /// positive counts are rounded down to one of those), kAutoMsaa (or any negative) leaves it to
  /// the renderer's kind.
  static RenderQuality For(std::string_view glRenderer, int msaaChoice = kAutoMsaa);
};
