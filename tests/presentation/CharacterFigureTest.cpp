/*
 * Builds figures from poses chosen by state name and time, and bounds where the parts' centres end
 * up. It then checks poses directly for leg and arm swing, and follows a fall through to the built
 * figure.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/presentation/CharacterFigure.h"

TEST(CharacterFigure, EveryStateGivesAStandingFigureOfFinitePartsAboveTheGround) {
  for (const char* state : {"Idle", "Run", "Fail", "GetUp", "Win", "Lose", "Wait", "Unknown", ""}) {
    for (float t : {0.0f, 0.2f, 0.7f, 3.3f, 100.0f}) {
      SCOPED_TRACE(std::string(state) + " at " + std::to_string(t));
      auto parts = CharacterFigure::Build(CharacterFigure::PoseFor(state, t, 1.0f));
      ASSERT_EQ(parts.size(), static_cast<size_t>(CharacterFigure::kPartCount));
      float lowest = 1e9f, highest = -1e9f;
      for (const FigurePart& p : parts) {
        // Column 3 of the matrix is the translation, so the height limits below apply to each
        // part's centre, not its full extent.
        glm::vec3 c(p.transform[3]);
        ASSERT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
        lowest = std::min(lowest, c.y);
        highest = std::max(highest, c.y);
      }
      EXPECT_GT(lowest, -0.1f) << "a part sinks into the floor";
      EXPECT_LT(highest, CharacterFigure::kHeight + 0.4f);
    }
  }
}

TEST(CharacterFigure, RunningSwingsTheLegsOppositeWaysAndStandingStill) {
  CharacterPose run = CharacterFigure::Run(0.1f, 1.0f);
  EXPECT_GT(std::fabs(run.legLeft.x), 10.0f);
  EXPECT_FLOAT_EQ(run.legLeft.x, -run.legRight.x);
  EXPECT_LT(run.armLeft.x * run.legLeft.x, 0.0f) << "arm swings with the opposite leg";
  // The same state and time as above, but with 0 as the last argument, which must leave the legs
  // unswung.
  CharacterPose still = CharacterFigure::PoseFor("Run", 0.1f, 0.0f);
  EXPECT_FLOAT_EQ(still.legLeft.x, 0.0f);
  // Knocked down ends lying on the back, the head far from upright.
  auto lying = CharacterFigure::Build(CharacterFigure::Fall(2.0f));
  // Index 5 is taken as the head, so this check depends on the order in which Build returns the
  // parts.
  glm::vec3 head(lying[5].transform[3]);
  EXPECT_LT(head.y, 0.7f);
}
