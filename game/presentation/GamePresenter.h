#pragma once
#include <vector>

#include "game/presentation/CharacterFigure.h"
#include "game/presentation/EffectBursts.h"
#include "game/presentation/SettingsPanel.h"
#include "game/presentation/SoundCues.h"
#include "platform/scene/ScenePresenter.h"

/// How Brickyard looks and sounds beyond the engine's parts: the "character" mesh as the posed
/// figure following its Animator's state and "Speed", the landmark shows' "Rise" and "Show"
/// motion, effect bursts, the house advertisements, and the sound of the match's events.
class GamePresenter : public ScenePresenter {
 public:
  bool DrawMesh(const MeshView& mesh, float time, DrawList& list) override;
  bool Motion(const Animator& animator, glm::mat4& motion) override;
  void AddEffects(Engine& engine, SceneRenderer& scene) override;
  void AddScreenArt(Engine& engine, DrawList& list, ScreenLayout& layout) override;
  /// Takes the frame's match events (and from then on has the engine keep them).
  void TakeSounds(Engine& engine, std::vector<SoundEffect>& out) override;
  /// The gear, the settings panel and the pause screen's buttons.
  void AddControls(DrawList& list, const glm::vec2& canvasSize, bool paused) override;
  bool PressControls(const glm::vec2& canvasPoint, const glm::vec2& canvasSize, bool paused) override;

  /// The settings panel and the player's settings it edits (sound, symbols, vibration, ...).
  SettingsPanel& Panel() { return panel; }
  const GameSettings& Settings() const { return panel.Settings(); }
  /// Shows the colour symbols whatever the settings say (pictures, the command line).
  void ForceSymbols(bool value) { symbolsForced = value; }
  bool SymbolsShown() const { return symbolsForced || Settings().colourSymbols; }
  /// True once after a frame with the player's bump or delivery while vibration is on: the phone
  /// build turns it into a short pulse.
  bool TakeVibrationPulse() {
    bool was = pulse;
    pulse = false;
    return was;
  }

  /// Extra motion of a landmark show in animator state `state`, `time` [s] after it began.
  static glm::mat4 ShowMotion(const std::string& state, float time);

 private:
  std::vector<FigurePart> figure;
  EffectBursts bursts;
  SoundCues cues;
  SettingsPanel panel;
  bool symbolsForced = false, pulse = false;
  bool startPrompt = false;  ///< the start prompt was up in the last built frame
};
