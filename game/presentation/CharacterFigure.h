#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/scene/MeshFactory.h"

class DrawList;

/// Joint angles of the figure, Euler degrees (x first, then y, then z) about each part's joint.
/// Zero everywhere is standing upright with the arms hanging.
struct CharacterPose {
  glm::vec3 rootOffset{0.0f};               ///< whole-figure offset [units]
  glm::vec3 root{0.0f};                     ///< whole-figure rotation about the feet
  glm::vec3 torso{0.0f};                    ///< about the hips
  glm::vec3 head{0.0f};                     ///< about the neck
  glm::vec3 armLeft{0.0f}, armRight{0.0f};  ///< about the shoulders
  glm::vec3 legLeft{0.0f}, legRight{0.0f};  ///< about the hips

  /// Linear blend of every angle and the offset.
  static CharacterPose Lerp(const CharacterPose& a, const CharacterPose& b, float t);
};

/// Which colour a part of the figure is drawn in.
enum class FigureTone { Body, Eye };

/// One posed part of the figure in the figure's own space.
struct FigurePart {
  MeshKind mesh;
  glm::mat4 transform;
  FigureTone tone;
};

/// The stylised low-poly character: a rounded body, round head with two eyes, capsule arms and legs.
/// It stands on y = 0, faces +z and is about 2 units tall.
class CharacterFigure {
 public:
  static constexpr int kPartCount = 8;
  static constexpr float kHeight = 2.06f;  ///< [units]

  /// Poses every part; the result holds kPartCount entries.
  static std::vector<FigurePart> Build(const CharacterPose& pose);
  static void Build(const CharacterPose& pose, std::vector<FigurePart>& out);
  /// Adds the figure posed by `pose` and placed by `model` (feet at its origin) to `list`, the body
  /// in `color` and `dimColor`, the eyes dark; `scratch` keeps its storage between calls.
  static void Draw(DrawList& list, const glm::mat4& model, const CharacterPose& pose, const glm::vec4& color,
                   const glm::vec4& dimColor, std::vector<FigurePart>& scratch);

  /// Procedural pose for an animation state name ("Idle", "Run", "Fail", "GetUp", "Win", "Lose",
  /// "Wait"; unknown names pose as idle). `stateTime` is the time since the state began [s],
  /// `speed` the run blend in [0, 1].
  static CharacterPose PoseFor(const std::string& state, float stateTime, float speed);

  static CharacterPose Idle(float time);
  static CharacterPose Run(float time, float speed);
  static CharacterPose Fall(float time);
  static CharacterPose GetUp(float time);
  static CharacterPose Win(float time);
  static CharacterPose Lose(float time);
};
