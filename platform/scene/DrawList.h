#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/scene/MeshFactory.h"

/// One instance of a built-in mesh. `color` is the lit side, `dimColor` the shaded side of the
/// two-tone shading; alpha below 1 draws it see-through after the opaque pass.
struct MeshDraw {
  MeshKind mesh = MeshKind::Cube;
  glm::mat4 model{1.0f};
  glm::vec4 color{1.0f};
  glm::vec4 dimColor{0.8f, 0.8f, 0.8f, 1.0f};
  bool castShadow = true;
  bool unlit = false;  ///< flat colour, no light or shadow (sparks, glows)
};

/// A fading ribbon through world points, oldest first. `fade` per point: 0 just recorded, 1 about to
/// vanish; the ribbon narrows and turns transparent towards 1.
struct TrailDraw {
  std::vector<glm::vec3> points;
  std::vector<float> fade;
  glm::vec4 color{1.0f};
  float width = 0.25f;  ///< at the newest point [units]
};

enum class UiAlign { Left, Center, Right };

/// Screen-space item in reference pixels of a 1080 x 1920 portrait canvas, origin top-left.
/// The canvas grows on the longer side when the window's aspect differs (see UiCanvas).
struct UiDraw {
  enum class Kind { Panel, Image, Text };
  Kind kind = Kind::Panel;
  glm::vec2 position{0.0f};   ///< top-left corner [reference px]
  glm::vec2 size{0.0f};       ///< [reference px]
  glm::vec4 color{1.0f};      ///< fill, image tint or text colour
  float cornerRadius = 0.0f;  ///< [reference px]
  glm::vec4 borderColor{0.0f};
  float borderWidth = 0.0f;      ///< [reference px]
  glm::vec2 shadowOffset{0.0f};  ///< drop shadow of panels and text [reference px]; zero for none
  glm::vec4 shadowColor{0.0f, 0.0f, 0.0f, 0.35f};
  std::string image;  ///< Image: a file path or a built-in shape: "circle", "ring", "star", "cross"; empty:
                      ///< rounded rect
  std::string text;
  float fontSize = 48.0f;  ///< text height [reference px]
  UiAlign align = UiAlign::Center;
  glm::vec4 outlineColor{0.0f};
  float outlineWidth = 0.0f;  ///< [reference px]
  bool shrinkToFit = true;    ///< text wider than `size` is scaled down to fit
  glm::vec2 pivot{0.5f};      ///< rotation and scale centre within the rect, 0..1
  float rotation = 0.0f;      ///< clockwise [degrees]
  float scale = 1.0f;
};

/// Where the scene is seen from.
struct CameraView {
  glm::vec3 position{0.0f, 10.0f, -10.0f};
  glm::vec3 forward{0.0f, -0.7071f, 0.7071f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  float fieldOfView = 60.0f;  ///< vertical [degrees]
  float nearClip = 0.3f;      ///< [units]
  float farClip = 500.0f;     ///< [units]
  glm::vec4 background{0.55f, 0.78f, 0.95f, 1.0f};

  /// Camera at `eye` looking at `target`.
  static CameraView LookAt(const glm::vec3& eye, const glm::vec3& target);
  /// World to view, mirrored in x for the game's left-handed world: front faces wind clockwise on screen.
  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix(float aspect) const;
};

/// Sun and shadow set-up.
struct LightSettings {
  glm::vec3 direction = glm::normalize(glm::vec3(-0.45f, -1.0f, 0.35f));  ///< travel direction of the light
  float ambient = 0.12f;                    ///< brightening of every surface, 0..1
  float shadowStrength = 1.0f;              ///< 1: shadowed lit sides take the full dim colour
  glm::vec3 shadowCenter{0.0f};             ///< centre of the shadowed area
  float shadowRadius = 22.0f;               ///< half size of the shadowed area [units]
  float fogStart = 45.0f, fogEnd = 140.0f;  ///< distance fog towards the background [units]
};

/// Everything one frame draws, filled afresh each frame by the scene or by hand.
class DrawList {
 public:
  CameraView camera;
  LightSettings light;
  std::vector<MeshDraw> meshes;
  std::vector<TrailDraw> trails;
  std::vector<UiDraw> ui;  ///< drawn in order, later on top

  void Clear();

  MeshDraw& AddMesh(MeshKind mesh, const glm::mat4& model, const glm::vec4& color);
  MeshDraw& AddMesh(MeshKind mesh, const glm::mat4& model, const glm::vec4& color, const glm::vec4& dimColor);
  TrailDraw& AddTrail(const glm::vec4& color, float width);

  UiDraw& AddPanel(const glm::vec2& position, const glm::vec2& size, const glm::vec4& color,
                   float cornerRadius);
  UiDraw& AddImage(const glm::vec2& position, const glm::vec2& size, const std::string& image,
                   const glm::vec4& tint);
  UiDraw& AddText(const std::string& text, const glm::vec2& position, const glm::vec2& size, float fontSize,
                  const glm::vec4& color, UiAlign align = UiAlign::Center);

  /// Dim colour for `color`: the same hue and saturation with value lowered by 0.2, as the game's
  /// materials store it in "_ColorDim".
  static glm::vec4 DimOf(const glm::vec4& color);
};
