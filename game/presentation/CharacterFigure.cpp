/*
 * Computes a character's pose from time with sine and easing formulas, then turns the pose into
 * meshes for a draw list. PoseFor picks the pose function by state name, Build chains joint
 * matrices, and Draw places the resulting parts with the model matrix. Arms and head hang from the
 * hips frame and follow the torso, while the legs hang from the root and do not. No state is kept
 * between calls, so equal inputs give equal poses; the caller's scratch vector is just reused
 * storage.
 */
#include "game/presentation/CharacterFigure.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/DrawList.h"

namespace {

constexpr float kTau = 6.2831853f;

// The matrices multiply as Y * X * Z, so a point of the part turns about z first, then x, then y.
// An arm is therefore spread sideways before it is swung.
glm::mat4 Rotate(const glm::mat4& m, const glm::vec3& eulerDegrees) {
  glm::mat4 r = glm::rotate(m, glm::radians(eulerDegrees.y), glm::vec3(0, 1, 0));
  r = glm::rotate(r, glm::radians(eulerDegrees.x), glm::vec3(1, 0, 0));
  return glm::rotate(r, glm::radians(eulerDegrees.z), glm::vec3(0, 0, 1));
}

/// Joint frame: move to the joint, turn, and the part hangs from there.
glm::mat4 Joint(const glm::mat4& parent, const glm::vec3& pivot, const glm::vec3& eulerDegrees) {
  return Rotate(glm::translate(parent, pivot), eulerDegrees);
}

// The scale goes into this matrix alone and not into the joint frame, so parts hung from the same
// joint are not stretched by it. The offset is in unscaled units for the same reason.
glm::mat4 Shape(const glm::mat4& frame, const glm::vec3& offset, const glm::vec3& scale) {
  return glm::scale(glm::translate(frame, offset), scale);
}

// Eases in and out with zero slope at both ends; 0.25 gives 0.0625 * 2.5 = 0.156. The clamp lets
// callers pass times beyond the end of a movement, which then holds its last pose.
float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

// Blends the Euler angles component by component and does not clamp t, so callers must keep it in
// [0, 1] to stay between the two poses.
CharacterPose CharacterPose::Lerp(const CharacterPose& a, const CharacterPose& b, float t) {
  auto mix = [t](const glm::vec3& x, const glm::vec3& y) { return x + (y - x) * t; };
  CharacterPose p;
  p.rootOffset = mix(a.rootOffset, b.rootOffset);
  p.root = mix(a.root, b.root);
  p.torso = mix(a.torso, b.torso);
  p.head = mix(a.head, b.head);
  p.armLeft = mix(a.armLeft, b.armLeft);
  p.armRight = mix(a.armRight, b.armRight);
  p.legLeft = mix(a.legLeft, b.legLeft);
  p.legRight = mix(a.legRight, b.legRight);
  return p;
}

std::vector<FigurePart> CharacterFigure::Build(const CharacterPose& pose) {
  std::vector<FigurePart> parts;
  Build(pose, parts);
  return parts;
}

void CharacterFigure::Build(const CharacterPose& pose, std::vector<FigurePart>& out) {
  // Clearing keeps the vector's capacity, so a caller that passes the same one again avoids a new
  // allocation.
  out.clear();
  // The root turns about the feet, so a fall pivots over the heels.
  glm::mat4 root = Rotate(glm::translate(glm::mat4(1.0f), pose.rootOffset), pose.root);

  const float hipY = 0.78f;
  // The figure faces +z with y up, so its left side is +x.
  glm::mat4 legL = Joint(root, {0.15f, hipY, 0}, pose.legLeft);
  glm::mat4 legR = Joint(root, {-0.15f, hipY, 0}, pose.legRight);
  out.push_back({MeshKind::Capsule, Shape(legL, {0, -0.37f, 0}, {0.29f, 0.4f, 0.29f}), FigureTone::Body});
  out.push_back({MeshKind::Capsule, Shape(legR, {0, -0.37f, 0}, {0.29f, 0.4f, 0.29f}), FigureTone::Body});

  glm::mat4 hips = Joint(root, {0, hipY, 0}, pose.torso);
  out.push_back({MeshKind::Capsule, Shape(hips, {0, 0.36f, 0}, {0.62f, 0.4f, 0.44f}), FigureTone::Body});

  glm::mat4 armL = Joint(hips, {0.3f, 0.64f, 0}, pose.armLeft);
  glm::mat4 armR = Joint(hips, {-0.3f, 0.64f, 0}, pose.armRight);
  out.push_back(
      {MeshKind::Capsule, Shape(armL, {0.03f, -0.26f, 0}, {0.22f, 0.33f, 0.22f}), FigureTone::Body});
  out.push_back(
      {MeshKind::Capsule, Shape(armR, {-0.03f, -0.26f, 0}, {0.22f, 0.33f, 0.22f}), FigureTone::Body});

  // Upright, the neck is at 0.78 + 0.7 = 1.48 and the head's centre at 1.78. The eyes use the neck
  // frame too, so they turn with the head.
  glm::mat4 neck = Joint(hips, {0, 0.7f, 0}, pose.head);
  out.push_back({MeshKind::Sphere, Shape(neck, {0, 0.3f, 0}, glm::vec3(0.58f)), FigureTone::Body});
  out.push_back(
      {MeshKind::Sphere, Shape(neck, {0.11f, 0.33f, 0.25f}, {0.085f, 0.12f, 0.06f}), FigureTone::Eye});
  out.push_back(
      {MeshKind::Sphere, Shape(neck, {-0.11f, 0.33f, 0.25f}, {0.085f, 0.12f, 0.06f}), FigureTone::Eye});
}

void CharacterFigure::Draw(DrawList& list, const glm::mat4& model, const CharacterPose& pose,
                           const glm::vec4& color, const glm::vec4& dimColor,
                           std::vector<FigurePart>& scratch) {
  Build(pose, scratch);
  // The eyes take their alpha from the body colour, so a translucent figure does not keep solid
  // eyes.
  const glm::vec4 eye(0.08f, 0.08f, 0.12f, color.a);
  for (const FigurePart& part : scratch) {
    bool isEye = part.tone == FigureTone::Eye;
    MeshDraw& d =
        list.AddMesh(part.mesh, model * part.transform, isEye ? eye : color, isEye ? eye : dimColor);
    d.castShadow = !isEye;
  }
}

CharacterPose CharacterFigure::Idle(float time) {
  CharacterPose p;
  // One breath takes two seconds. The arms spread between 8 and 12 degrees, with opposite signs so
  // that both move outwards together.
  float breath = std::sin(time * kTau * 0.5f);
  p.rootOffset.y = 0.012f * breath;
  p.armLeft = {0, 0, 10.0f + 2.0f * breath};
  p.armRight = {0, 0, -10.0f - 2.0f * breath};
  p.head = {2.0f * breath, 0, 0};
  return p;
}

CharacterPose CharacterFigure::Run(float time, float speed) {
  speed = std::clamp(speed, 0.0f, 1.0f);
  if (speed < 0.02f) return Idle(time);
  // The cadence rises from about 1.4 strides a second at low speed to 2.6 at full speed.
  float phase = time * kTau * (1.4f + 1.2f * speed);
  float s = std::sin(phase);
  CharacterPose p;
  // The body is highest when the sine is zero and the legs pass each other, and lowest when they
  // are furthest apart, which gives two bobs per stride.
  p.rootOffset.y = 0.07f * speed * std::fabs(std::cos(phase));
  p.torso = {12.0f * speed, 6.0f * s * speed, 0};
  // A negative x angle swings a hanging limb forwards. Arm and leg of one side have opposite
  // signs, so the left arm goes back as the left leg goes forward.
  p.legLeft = {-45.0f * s * speed, 0, 0};
  p.legRight = {45.0f * s * speed, 0, 0};
  p.armLeft = {50.0f * s * speed, 0, 10.0f};
  p.armRight = {-50.0f * s * speed, 0, -10.0f};
  p.head = {-6.0f * speed, 0, 0};
  // Speed counts twice below one third: at 0.2 the leg swing is 45 * 0.2 = 9 degrees, blended by
  // 0.6 to 5.4. This joins the run smoothly to the idle pose.
  return CharacterPose::Lerp(Idle(time), p, std::min(1.0f, speed * 3.0f));
}

CharacterPose CharacterFigure::Fall(float time) {
  // Knocked onto the back over 0.35 s, then lying still.
  float t = Smooth(time / 0.35f);
  CharacterPose lying;
  // The negative angle tips the head towards -z, onto the back. The body's axis then lies almost
  // level, so the root is raised by 0.24 to keep the back from sinking below the ground.
  lying.root = {-84.0f, 0, 0};
  lying.rootOffset = {0, 0.24f, 0.3f};
  lying.armLeft = {-30.0f, 0, 70.0f};
  lying.armRight = {-30.0f, 0, -70.0f};
  lying.legLeft = {-15.0f, 0, 12.0f};
  lying.legRight = {-5.0f, 0, -12.0f};
  lying.head = {20.0f, 0, 0};
  return CharacterPose::Lerp(Idle(0.0f), lying, t);
}

// Fall at 1 s is past its 0.35 s, so the movement starts from the full lying pose; from 0.8 s on
// the result equals Idle(time).
CharacterPose CharacterFigure::GetUp(float time) {
  // From lying to standing over 0.8 s, with a kneel half way.
  return CharacterPose::Lerp(Fall(1.0f), Idle(time), Smooth(time / 0.8f));
}

CharacterPose CharacterFigure::Win(float time) {
  // The absolute value turns 1.2 cycles into 2.4 hops a second, so one arm wave at 2.4 cycles fits
  // each hop.
  float hop = std::fabs(std::sin(time * kTau * 1.2f));
  float wave = std::sin(time * kTau * 2.4f);
  CharacterPose p;
  p.rootOffset.y = 0.25f * hop;
  p.root = {0, 25.0f * std::sin(time * kTau * 0.6f), 0};
  p.armLeft = {0, 0, 150.0f + 15.0f * wave};
  // The wave has the same sign on both arms, so they sway to one side together instead of flapping
  // as mirror images.
  p.armRight = {0, 0, -150.0f + 15.0f * wave};
  p.legLeft = {-10.0f * hop, 0, 6.0f};
  p.legRight = {-10.0f * hop, 0, -6.0f};
  p.head = {-10.0f, 0, 5.0f * wave};
  return p;
}

CharacterPose CharacterFigure::Lose(float time) {
  float t = Smooth(time / 0.6f);
  float sob = std::sin(time * kTau * 1.5f) * t;
  CharacterPose slump;
  // Legs swung by 18 degrees reach about 0.78 * (1 - cos 18°) = 0.04 less far down, so the root
  // drops by a similar amount to keep the feet near the ground.
  slump.rootOffset = {0, -0.05f, 0};
  slump.torso = {28.0f, 0, 0};
  slump.head = {30.0f + 3.0f * sob, 0, 0};
  slump.armLeft = {-10.0f, 0, 4.0f};
  slump.armRight = {-10.0f, 0, -4.0f};
  slump.legLeft = {-18.0f, 0, 3.0f};
  slump.legRight = {-18.0f, 0, -3.0f};
  return CharacterPose::Lerp(Idle(time), slump, t);
}

CharacterPose CharacterFigure::PoseFor(const std::string& state, float stateTime, float speed) {
  if (state == "Run") return Run(stateTime, speed);
  if (state == "Fail" || state == "Fall") return Fall(stateTime);
  if (state == "GetUp") return GetUp(stateTime);
  if (state == "Win") return Win(stateTime);
  if (state == "Lose") return Lose(stateTime);
  // These states let the speed decide, so a figure in "Idle" with speed 0.5 runs. An unknown name
  // ignores the speed and stands.
  if (state == "Idle" || state == "Wait" || state.empty())
    return speed > 0.02f ? Run(stateTime, speed) : Idle(stateTime);
  return Idle(stateTime);
}
