/*
 * Turns UiDraw items into quads and draws them in list order, so later items cover earlier ones.
 * Draw first passes the items through AddItem, which converts canvas units to window pixels and
 * hands each one to AddText, AddShape or AddPicture. These append vertices and a Command per quad
 * to two shared lists through AddQuad, a shadow always before its owner. One buffer upload then
 * serves a draw call per command. Init must have succeeded before Draw, and a GL context must be
 * current for both and for the destructor.
 */
#include "platform/render/UiRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/render/ShaderSources.h"

UiRenderer::UiRenderer() : text(std::make_unique<TextCache>()) {}

UiRenderer::~UiRenderer() {
  if (vbo) glDeleteBuffers(1, &vbo);
  if (vao) glDeleteVertexArrays(1, &vao);
}

bool UiRenderer::Init(std::string* error) {
  if (!program.Build("ui", ShaderSources::kUiVertex, ShaderSources::kUiFragment, error)) return false;
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glEnableVertexAttribArray(0);
  // Vertices are interleaved as x, y, local x, local y: a 16-byte stride with the local
  // coordinates at byte 8.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                        reinterpret_cast<const void*>(2 * sizeof(float)));
  glBindVertexArray(0);
  return true;
}

void UiRenderer::AddQuad(const glm::vec2& topLeft, const glm::vec2& size, const glm::vec2& pivot,
                         float rotation, Command cmd) {
  // `pivot` is a fraction of the quad. For a 40 x 20 quad at (100, 50) with pivot 0.5 the centre
  // is (120, 60), and a 90 degree turn takes the top left corner to (130, 40).
  glm::vec2 centre = topLeft + size * pivot;
  float a = glm::radians(rotation);
  float c = std::cos(a), s = std::sin(a);
  // Triangle strip order; these unrotated corners also serve as texture coordinates in the shader.
  const glm::vec2 local[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  // Four floats make one vertex, so this is the index of the quad's first vertex.
  cmd.first = static_cast<int>(vertices.size() / 4);
  for (const glm::vec2& l : local) {
    glm::vec2 p = topLeft + size * l - centre;
    // Screen y points down, so this turns clockwise on screen.
    glm::vec2 r(p.x * c - p.y * s, p.x * s + p.y * c);
    glm::vec2 q = centre + r;
    vertices.insert(vertices.end(), {q.x, q.y, l.x, l.y});
  }
  cmd.size = size;
  commands.push_back(cmd);
}

void UiRenderer::AddItem(const UiDraw& item, const UiCanvas& canvas) {
  const float k = canvas.scale;
  // A NaN or infinite scale counts as 1 and a negative one as 0.
  float itemScale = std::isfinite(item.scale) ? std::max(item.scale, 0.0f) : 1.0f;
  Placed at{};
  at.size = item.size * k;
  at.position = item.position * k;
  // Scale about the pivot.
  at.pivotPoint = at.position + at.size * item.pivot;
  at.size *= itemScale;
  // With position 100, width 50 and pivot 0.5 the pivot point is 125; at scale 2 the width is 100
  // and the position 75, so the pivot stays put.
  at.position = at.pivotPoint - at.size * item.pivot;
  // The negated comparison also rejects NaN. Text may pass with an empty rect because its quad
  // takes its size from the rendered texture.
  if (!(at.size.x > 0.0f && at.size.y > 0.0f) && item.kind != UiDraw::Kind::Text) return;
  if (!std::isfinite(at.position.x) || !std::isfinite(at.position.y) || !std::isfinite(at.size.x) ||
      !std::isfinite(at.size.y)) {
    return;
  }
  at.rotation = std::isfinite(item.rotation) ? item.rotation : 0.0f;
  at.shadow = item.shadowOffset * k * itemScale;
  at.hasShadow = item.shadowOffset != glm::vec2(0.0f) && item.shadowColor.a > 0.0f;
  at.canvasScale = k;
  at.itemScale = itemScale;

  Command cmd{};
  cmd.color = item.color;
  cmd.borderColor = item.borderColor;
  cmd.border = item.borderWidth * k * itemScale;
  cmd.radius = item.cornerRadius * k * itemScale;

  if (item.kind == UiDraw::Kind::Text)
    AddText(item, at, cmd);
  else if (IsBuiltInShape(item))
    AddShape(item, at, cmd);
  else
    AddPicture(item, at, cmd);
}

// Built-in names win over files, so an image called "star" is never looked up on disk.
bool UiRenderer::IsBuiltInShape(const UiDraw& item) {
  const std::string& image = item.image;
  return item.kind == UiDraw::Kind::Panel || image.empty() || image == "rounded" || image == "circle" ||
         image == "ring" || image == "star" || image == "cross";
}

void UiRenderer::AddText(const UiDraw& item, const Placed& at, Command cmd) {
  const float height = item.fontSize * at.canvasScale * at.itemScale;
  // Rounding to whole pixels limits how many font sizes the cache has to open.
  int pixelSize = static_cast<int>(std::lround(std::clamp(height, 1.0f, 400.0f)));
  glm::ivec2 measured = text->Measure(item.text, pixelSize);
  if (item.shrinkToFit && at.size.x > 0.0f && static_cast<float>(measured.x) > at.size.x) {
    float fit = at.size.x / static_cast<float>(measured.x);
    // Text 400 wide at size 30 in a 200 wide rect gets size 15; rounding down keeps it from
    // growing past the rect.
    pixelSize = std::max(1, static_cast<int>(std::floor(static_cast<float>(pixelSize) * fit)));
  }
  TextCache::Request req;
  req.text = item.text;
  req.pixelSize = pixelSize;
  req.color = item.color;
  const float outline = item.outlineWidth * at.canvasScale * at.itemScale;
  // A wanted outline stays at least one pixel thick, however small the canvas scale.
  req.outline = item.outlineWidth > 0.0f ? std::max(1, static_cast<int>(std::lround(outline))) : 0;
  req.outlineColor = item.outlineColor;
  req.align = item.align == UiAlign::Left ? 0 : item.align == UiAlign::Right ? 2 : 1;
  const GlTexture* tex = text->Get(req);
  if (!tex) return;
  glm::vec2 ts(static_cast<float>(tex->Width()), static_cast<float>(tex->Height()));
  glm::vec2 topLeft = at.position;
  if (item.align == UiAlign::Center)
    topLeft.x += (at.size.x - ts.x) * 0.5f;
  else if (item.align == UiAlign::Right)
    topLeft.x += at.size.x - ts.x;
  topLeft.y += (at.size.y - ts.y) * 0.5f;
  // Whole pixel positions line glyph texels up with screen pixels, which keeps unrotated text
  // sharp.
  topLeft = glm::round(topLeft);
  // Pivot relative to the text quad so rotation still turns about the rect's pivot.
  glm::vec2 pivot = ts.x > 0 && ts.y > 0 ? (at.pivotPoint - topLeft) / ts : glm::vec2(0.5f);
  cmd.texture = tex;
  // Radius 0 switches off the shader's corner mask, which would otherwise cut into the glyphs.
  cmd.radius = 0.0f;
  if (at.hasShadow) {
    Command sh = cmd;
    sh.mode = QuadMode::Silhouette;
    sh.color = item.shadowColor;
    AddQuad(topLeft + at.shadow, ts, pivot, at.rotation, sh);
  }
  cmd.mode = QuadMode::Texture;
  cmd.color = glm::vec4(1.0f, 1.0f, 1.0f, item.color.a);
  AddQuad(topLeft, ts, pivot, at.rotation, cmd);
}

void UiRenderer::AddShape(const UiDraw& item, const Placed& at, Command cmd) {
  const std::string& image = item.image;
  // Panels keep the zero-initialised shape, a rounded box, whatever their image name says.
  if (item.kind == UiDraw::Kind::Image) {
    cmd.shape = image == "star"    ? ShapeKind::Star
                : image == "cross" ? ShapeKind::Cross
                                   : ShapeKind::RoundedBox;
  }
  if (image == "circle" || image == "ring") cmd.radius = 0.5f * std::min(at.size.x, at.size.y);
  if (image == "ring") {
    // A ring without a border width gets 12% of its shorter side: 6 px at 50 px.
    if (cmd.border <= 0.0f) cmd.border = 0.12f * std::min(at.size.x, at.size.y);
    cmd.borderColor = item.color;
    // The fill keeps the ring's rgb with alpha 0, so the inner edge fades in alpha alone and no
    // other colour bleeds in.
    cmd.color = glm::vec4(item.color.r, item.color.g, item.color.b, 0.0f);
  }
  if (at.hasShadow) {
    Command sh = cmd;
    sh.mode = QuadMode::SoftShadow;
    sh.color = item.shadowColor;
    sh.softness = std::max(2.0f, 10.0f * at.canvasScale);
    // In SoftShadow mode the shader reads the border as the quad's padding, so it must equal
    // `grow`. With softness 10 a 200 x 100 panel gets a 220 x 120 quad, which the shader shrinks
    // back to 200 x 100.
    sh.border = sh.softness;
    glm::vec2 grow(sh.softness);
    AddQuad(at.position + at.shadow - grow, at.size + 2.0f * grow, item.pivot, at.rotation, sh);
  }
  cmd.mode = QuadMode::Shape;
  AddQuad(at.position, at.size, item.pivot, at.rotation, cmd);
}

void UiRenderer::AddPicture(const UiDraw& item, const Placed& at, Command cmd) {
  const GlTexture* tex = images.Get(item.image);
  if (!tex) {
    cmd.mode = QuadMode::Shape;
    AddQuad(at.position, at.size, item.pivot, at.rotation, cmd);
    return;
  }
  // The corner radius stays in the command, so pictures can have rounded corners.
  cmd.texture = tex;
  if (at.hasShadow) {
    Command sh = cmd;
    sh.mode = QuadMode::Silhouette;
    sh.color = item.shadowColor;
    AddQuad(at.position + at.shadow, at.size, item.pivot, at.rotation, sh);
  }
  cmd.mode = QuadMode::Texture;
  AddQuad(at.position, at.size, item.pivot, at.rotation, cmd);
}

int UiRenderer::Draw(const std::vector<UiDraw>& items, int pixelWidth, int pixelHeight) {
  vertices.clear();
  commands.clear();
  UiCanvas canvas = UiCanvas::For(pixelWidth, pixelHeight);
  for (const UiDraw& item : items) AddItem(item, canvas);
  // Dropping entries before drawing leaves this frame's textures alone, since they were stamped
  // just now and are one frame old. Running it ahead of the early return lets the cache age even
  // when nothing is drawn.
  text->EndFrame();
  if (commands.empty()) return 0;

  // Only blending is switched off again at the end; a later 3D pass has to enable depth testing
  // and culling itself.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Matches the premultiplied colours that the shader puts out.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, pixelWidth, pixelHeight);
  program.Use();
  program.Set("uViewport", glm::vec2(static_cast<float>(pixelWidth), static_cast<float>(pixelHeight)));
  program.Set("uTexture", 0);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
               GL_STREAM_DRAW);
  for (const Command& c : commands) {
    program.Set("uMode", static_cast<int>(c.mode));
    program.Set("uShape", static_cast<int>(c.shape));
    program.Set("uSize", c.size);
    program.Set("uRadius", c.radius);
    program.Set("uBorder", c.border);
    program.Set("uSoftness", c.softness);
    program.Set("uColor", c.color);
    program.Set("uBorderColor", c.borderColor);
    // The shape modes do not sample the texture, so a binding left from an earlier command does
    // not affect them.
    if (c.texture) c.texture->Bind(0);
    glDrawArrays(GL_TRIANGLE_STRIP, c.first, 4);
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  return static_cast<int>(commands.size());
}
