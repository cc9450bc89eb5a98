/*
 * Picks rendering settings by searching the lower-cased renderer name for known software
 * rasterisers, then applies the caller's multisampling choice.
 */
#include "platform/render/RenderQuality.h"

#include <algorithm>
#include <cctype>
#include <string>

bool RenderQuality::IsSoftware(std::string_view glRenderer) {
  std::string lower(glRenderer);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* name : {"llvmpipe", "softpipe", "swiftshader"})
    if (lower.find(name) != std::string::npos) return true;
  return false;
}

RenderQuality RenderQuality::For(std::string_view glRenderer, int msaaChoice) {
  RenderQuality q;
  q.softwareRenderer = IsSoftware(glRenderer);
  if (q.softwareRenderer) {
    q.msaaSamples = 0;
    q.shadowMapSize = 1024;
    q.softShadows = false;
    q.debrisShare = 0.5f;
  }
  // This comes after the software defaults so that an explicit choice wins over them; 6 becomes 4,
  // and 1 becomes 0.
  if (msaaChoice >= 0) q.msaaSamples = msaaChoice >= 8 ? 8 : msaaChoice >= 4 ? 4 : msaaChoice >= 2 ? 2 : 0;
  return q;
}
