#pragma once
#include <vector>

#include "game/presentation/CharacterFigure.h"
#include "game/presentation/EffectBursts.h"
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

  /// Extra motion of a landmark show in animator state `state`, `time` [s] after it began.
  static glm::mat4 ShowMotion(const std::string& state, float time);

 private:
  std::vector<FigurePart> figure;
  EffectBursts bursts;
  SoundCues cues;
};
