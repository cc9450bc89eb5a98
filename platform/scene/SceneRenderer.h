#pragma once
#include <glm/glm.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Object.h"
#include "platform/scene/DrawList.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/ScenePresenter.h"
#include "platform/scene/UiCanvas.h"

class Engine;
class Transform;

/// Where things were on screen in the last built frame, for routing pointer presses.
struct ScreenLayout {
  /// An interactable button's rectangle [canvas units, origin top-left] and its canvas anchor.
  struct ButtonRect {
    glm::vec2 topLeft, size, anchor;
  };
  UiCanvas canvas;
  std::vector<ButtonRect> buttons;  ///< in draw order, topmost last
  bool adShowing = false;
  bool adCanClose = false;
  glm::vec2 adCloseTopLeft{0.0f}, adCloseSize{0.0f};
  bool bannerShowing = false;
  glm::vec2 bannerTopLeft{0.0f}, bannerSize{0.0f};

  /// Converts a canvas point (origin top-left) to the UI's reference units (origin bottom-left)
  /// as seen by an element with `anchor`.
  glm::vec2 ToReference(const glm::vec2& canvasPoint, const glm::vec2& anchor) const;
  glm::vec2 ToCanvas(const glm::vec2& referencePoint, const glm::vec2& anchor) const;
  /// Anchor of the topmost button under a canvas point, or the centre (0.5, 0.5) when none.
  glm::vec2 AnchorAt(const glm::vec2& canvasPoint) const;
};

/// Reads the running scene each frame into a draw list: mesh renderers, trail renderers, the main
/// camera, screen-space UI (canvases, images, texts, buttons) and the on-screen joystick. What is
/// the game's own (figures, effects, house advertisements, sounds) its presenter adds.
class SceneRenderer {
 public:
  SceneRenderer();
  /// The game's presentation (may be null; not owned, must outlive the renderer's use).
  void SetPresenter(ScenePresenter* value) { presenter = value; }
  ScenePresenter* Presenter() const { return presenter; }
  /// Rebuilds `list` for a frame of `pixelWidth` x `pixelHeight`; advances trails and particles
  /// by the engine's frame time.
  void Build(Engine& engine, DrawList& list, int pixelWidth, int pixelHeight);
  const ScreenLayout& Layout() const { return layout; }
  ParticleSystem& Particles() { return particles; }
  /// Scene mesh names that are not built in and were drawn as cubes (each reported once).
  const std::unordered_set<std::string>& UnknownMeshes() const { return unknownMeshes; }
  /// Object to world of `t` as drawn this frame.
  const glm::mat4& WorldMatrix(const Transform* t);

 private:
  void AddMeshes(Engine& engine, DrawList& list);
  void AddTrails(Engine& engine, DrawList& list);
  void AddUi(Engine& engine, DrawList& list);
  void AddJoystick(Engine& engine, DrawList& list);
  void SetCamera(Engine& engine, DrawList& list);

  std::unordered_map<const Transform*, glm::mat4> worldCache;
  std::unordered_set<std::string> unknownMeshes;
  ScenePresenter* presenter = nullptr;
  ParticleSystem particles;
  ScreenLayout layout;
  double lastTime = -1.0;
};
