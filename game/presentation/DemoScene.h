#pragma once
#include "platform/scene/DrawList.h"
#include "platform/scene/ParticleSystem.h"

/// A fixed arena showcase built straight into a draw list: brick field, characters, a rising
/// landmark, trails, bursts and a scoreboard. Used for renderer tests, the benchmark and look checks.
class DemoScene {
 public:
  /// Fills `list` as the scene looks at `time` [s] with about `bricks` field bricks.
  static void Build(DrawList& list, float time, int bricks = 400);
  /// Adds a hit, an explosion and a win burst to `particles` and advances them by `age` [s].
  static void Bursts(ParticleSystem& particles, float age);

  static constexpr glm::vec4 kRed{0.96f, 0.3f, 0.33f, 1.0f};
  static constexpr glm::vec4 kBlue{0.22f, 0.56f, 1.0f, 1.0f};
  static constexpr glm::vec4 kGreen{0.3f, 0.84f, 0.42f, 1.0f};
  static constexpr glm::vec4 kYellow{1.0f, 0.8f, 0.18f, 1.0f};
  static constexpr glm::vec4 kGround{0.87f, 0.9f, 0.95f, 1.0f};
};
