#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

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

 private:
  /// How the shader fills a quad (its "uMode").
  enum class QuadMode : int {
    Shape = 0,       ///< the shape in the colour, with its border
    Texture = 1,     ///< the texture tinted by the colour
    Silhouette = 2,  ///< the texture's coverage in the flat colour (shadows of text and pictures)
    SoftShadow = 3,  ///< the shape blurred by the softness (shadows of panels)
  };
  /// The outline of a Shape quad (its "uShape").
  enum class ShapeKind : int { RoundedBox = 0, Star = 1, Cross = 2 };
  struct Command {
    QuadMode mode;
    ShapeKind shape;
    const GlTexture* texture;
    glm::vec2 size;
    float radius, border, softness;
    glm::vec4 color, borderColor;
    int first;
  };
  /// An item placed in window pixels: scaled about its pivot, with what every kind shares.
  struct Placed {
    glm::vec2 position, size, pivotPoint;
    float rotation;
    glm::vec2 shadow;  ///< shadow offset [px]
    bool hasShadow;
    float canvasScale, itemScale;
  };
  void AddQuad(const glm::vec2& topLeft, const glm::vec2& size, const glm::vec2& pivot, float rotation,
               Command cmd);
  void AddItem(const UiDraw& item, const UiCanvas& canvas);
  void AddText(const UiDraw& item, const Placed& at, Command cmd);
  /// Panels and the built-in images ("circle", "ring", "star", "cross", rounded rects).
  void AddShape(const UiDraw& item, const Placed& at, Command cmd);
  /// An image file; a missing one shows as a rounded rect in its tint so the layout stays visible.
  void AddPicture(const UiDraw& item, const Placed& at, Command cmd);
  static bool IsBuiltInShape(const UiDraw& item);

  GlProgram program;
  std::unique_ptr<TextCache> text;
  TextureCache images;
  unsigned vao = 0, vbo = 0;
  std::vector<float> vertices;
  std::vector<Command> commands;
};
