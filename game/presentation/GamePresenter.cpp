/*
 * Connects the game's state to the renderer's drawing, sound and input steps. AddScreenArt records
 * whether the start prompt is up, and AddControls and PressControls both hand that to the settings
 * panel, so a tap is judged by the same prompt state as the controls drawn after it. TakeSounds
 * feeds one batch of match events to both the vibration pulse and the sound cues. The panel's
 * settings decide at each step whether symbols, sound and vibration take effect.
 */
#include "game/presentation/GamePresenter.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "game/match/MatchEvents.h"
#include "game/match/UIManager.h"
#include "game/presentation/ColourSymbols.h"
#include "game/presentation/HouseAdArt.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"

// True means the mesh has been drawn here. A brick may get its symbol and still return false,
// since the symbol is an addition to the mesh and no replacement.
bool GamePresenter::DrawMesh(const MeshView& mesh, float time, DrawList& list) {
  if (SymbolsShown()) ColourSymbols::AddToBrick(mesh, list);
  if (mesh.renderer.mesh != "character") return false;
  Animator* a = mesh.animator;
  CharacterPose pose =
      a ? CharacterFigure::PoseFor(a->CurrentStateName(), a->StateTime(), a->GetFloat("Speed"))
        : CharacterFigure::Idle(time);
  CharacterFigure::Draw(list, mesh.model, pose, mesh.color, mesh.dimColor, figure);
  return true;
}

bool GamePresenter::Motion(const Animator& animator, glm::mat4& motion) {
  const std::string& state = animator.CurrentStateName();
  // For other states `motion` is left as the caller set it.
  if (state != "Rise" && state != "Show") return false;
  motion = ShowMotion(state, animator.StateTime());
  return true;
}

void GamePresenter::AddEffects(Engine& engine, SceneRenderer& scene) {
  bursts.Add(engine, scene);
}

void GamePresenter::AddScreenArt(Engine& engine, DrawList& list, ScreenLayout& layout) {
  if (SymbolsShown()) ColourSymbols::AddToPlotsAndPanels(list);
  UIManager* ui = UIManager::Instance.Get();
  startPrompt = ui && !ui->isStart;
  HouseAdArt::Add(engine, list, layout);
}

void GamePresenter::AddControls(DrawList& list, const glm::vec2& canvasSize, bool paused) {
  panel.SetScreen(startPrompt, paused);
  panel.Add(list, canvasSize);
}

bool GamePresenter::PressControls(const glm::vec2& canvasPoint, const glm::vec2& canvasSize, bool paused) {
  panel.SetScreen(startPrompt, paused);
  return panel.Press(canvasPoint, canvasSize);
}

void GamePresenter::TakeSounds(Engine& engine, std::vector<SoundEffect>& out) {
  const std::vector<MatchEvent> events = MatchEvents::Of(engine).Take();
  // The phone pulses for what happens to the player: its own delivery, or a bump that knocks it down.
  for (const MatchEvent& e : events) {
    const bool felt = e.kind == MatchEvent::Kind::Delivery || e.kind == MatchEvent::Kind::Bump;
    // Once set, the pulse stays until TakeVibrationPulse clears it, so several events before that
    // make one pulse.
    if (felt && SoundCues::IsPlayer(e.character.Get())) pulse = pulse || Settings().vibration;
  }
  // The cues are worked out even with sound effects off; the setting just keeps the result from
  // going out.
  std::vector<SoundEffect> due = cues.For(events, engine.time.unscaledTime);
  if (Settings().soundEffects) out.insert(out.end(), due.begin(), due.end());
}

glm::mat4 GamePresenter::ShowMotion(const std::string& state, float t) {
  glm::mat4 m(1.0f);
  if (state == "Rise") {
    // A springy pop: up and a little squash as it lands.
    float k = std::clamp(t, 0.0f, 1.0f);
    float hop = std::sin(k * 3.14159265f) * 0.6f;
    // One and a half waves that die out by t = 1: halfway, the sine is -1 and the height is 1 -
    // 0.08 * 0.5 = 0.96.
    float squash = 1.0f + 0.08f * std::sin(k * 6.2831853f * 1.5f) * (1.0f - k);
    m = glm::translate(m, {0, hop, 0});
    // Widening both sides by 1 / sqrt(squash) keeps the volume constant while the height changes.
    m = glm::scale(m, {1.0f / std::sqrt(squash), squash, 1.0f / std::sqrt(squash)});
  } else if (state == "Show") {
    m = glm::translate(m, {0, 0.15f * std::sin(t * 3.0f), 0});
    m = glm::rotate(m, glm::radians(8.0f * std::sin(t * 1.7f)), {0, 1, 0});
  }
  return m;
}
