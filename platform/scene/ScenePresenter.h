#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/scene/SoundSynth.h"

class Animator;
class DrawList;
class Engine;
class MeshRenderer;
class SceneRenderer;
struct ScreenLayout;

/// A mesh renderer about to be drawn, as the scene renderer sees it.
struct MeshView {
  const MeshRenderer& renderer;
  Animator* animator;  ///< the active animator over it; null when none plays
  glm::mat4 model;     ///< object to world
  glm::vec4 color, dimColor;
};

/// The game's say in how its scene looks and sounds. The scene renderer draws what the engine's
/// parts describe (built-in meshes, trails, UI, the joystick) and asks the presenter for the rest;
/// without one it draws only that.
class ScenePresenter {
 public:
  virtual ~ScenePresenter() = default;
  /// Draws `mesh` in the game's own way and returns true, or returns false for a built-in mesh.
  virtual bool DrawMesh(const MeshView& mesh, float time, DrawList& list) = 0;
  /// Extra motion of a mesh that `animator` plays, about the animator's origin; false for none.
  virtual bool Motion(const Animator& animator, glm::mat4& motion) = 0;
  /// Starts the particle effects that appeared since the last frame (positions from `scene`).
  virtual void AddEffects(Engine& engine, SceneRenderer& scene) = 0;
  /// Screen art over the game's UI (house advertisements); notes what it covers in `layout`.
  virtual void AddScreenArt(Engine& engine, DrawList& list, ScreenLayout& layout) = 0;
  /// Sound effects due after this frame's logic.
  virtual void TakeSounds(Engine& engine, std::vector<SoundEffect>& out) = 0;
  /// The game's own screen controls, drawn over everything (the window's pause screen included) on a
  /// canvas of `canvasSize` [reference px]; `paused`: the player paused the window.
  virtual void AddControls(DrawList& list, const glm::vec2& canvasSize, bool paused) {
    (void)list, (void)canvasSize, (void)paused;
  }
  /// A press at `canvasPoint` [reference px, origin top-left]; true when those controls took it, and
  /// the press then reaches nothing else.
  virtual bool PressControls(const glm::vec2& canvasPoint, const glm::vec2& canvasSize, bool paused) {
    (void)canvasPoint, (void)canvasSize, (void)paused;
    return false;
  }
};
