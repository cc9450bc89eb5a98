#pragma once
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/render/GlTexture.h"

struct _TTF_Font;

/// Renders strings with SDL2_ttf into textures (premultiplied RGBA, optional outline) and keeps
/// them while they are in use; a string unused for a couple of seconds of frames is dropped.
class TextCache {
 public:
  static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

  explicit TextCache(std::string fontPath = kDefaultFont);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  /// False when the font could not be opened; every Get then returns null.
  bool Ok() const { return ok; }

  struct Request {
    std::string text;
    int pixelSize = 32;  ///< nominal font size [px]
    glm::vec4 color{1.0f};
    int outline = 0;  ///< outline thickness [px]
    glm::vec4 outlineColor{0, 0, 0, 1};
    int align = 1;  ///< line alignment of multi-line text: 0 left, 1 centre, 2 right
  };
  /// Texture for the request, or null for empty text or a font failure.
  const GlTexture* Get(const Request& request);
  /// Width and height of `text` without outline [px].
  glm::ivec2 Measure(const std::string& text, int pixelSize);
  /// Ages entries and drops those unused for `kKeepFrames` frames.
  void EndFrame();
  size_t Size() const { return entries.size(); }

  static constexpr int kKeepFrames = 120;
  static constexpr int kMaxPixelSize = 512;

 private:
  struct Entry {
    GlTexture texture;
    int lastUsed = 0;
  };
  _TTF_Font* Font(int pixelSize, int outline);

  std::string fontPath;
  std::string fontData;  ///< the font file, read once through FileReader; every size opens from it
  bool ok = false;
  int frame = 0;
  std::map<std::pair<int, int>, _TTF_Font*> fonts;
  std::unordered_map<std::string, Entry> entries;
};
