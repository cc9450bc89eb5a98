#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/GlProgram.h"
#include "platform/render/TextCache.h"
#include "platform/render/TextureCache.h"
#include "platform/scene/DrawList.h"
#include "platform/scene/UiCanvas.h"

/// Draws UiDraw items: rounded panels with borders and soft shadows, images, outlined text.
/// Needs a GL context; blends premultiplied alpha.
class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  bool Init(std::string* error);
  /// Draws `items` in order onto the bound framebuffer of `pixelWidth` x `pixelHeight`.
  /// Returns the number of draw calls.
  int Draw(const std::vector<UiDraw>& items, int pixelWidth, int pixelHeight);
  TextCache& Text() { return *text; }
  TextureCache& Images() { return images; }

 private:
  struct Command {
    int mode;
    int shape;  ///< 0 rounded box, 1 star, 2 cross
    const GlTexture* texture;
    glm::vec2 size;
    float radius, border, softness;
    glm::vec4 color, borderColor;
    int first;
  };
  void AddQuad(const glm::vec2& topLeft, const glm::vec2& size, const glm::vec2& pivot, float rotation, Command cmd);
  void AddItem(const UiDraw& item, const UiCanvas& canvas);

  GlProgram program;
  std::unique_ptr<TextCache> text;
  TextureCache images;
  unsigned vao = 0, vbo = 0;
  std::vector<float> vertices;
  std::vector<Command> commands;
};
