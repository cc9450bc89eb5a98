/*
 * Checks the built-in meshes and the jointed character figure without opening a window. Each mesh
 * is built from its kind and tested for extent, unit normals and outward winding, and names are
 * mapped to kinds and back. The figure tests go from a state name or a pose function to a pose,
 * and from the pose to a list of part transforms whose translations tell where the parts are.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/CharacterFigure.h"
#include "platform/render/MeshFactory.h"

TEST(MeshFactory, EveryBuiltInMeshIsCentredWithOutwardFacesAndUnitNormals) {
  struct Case {
    MeshKind kind;
    glm::vec3 min, max;
  };
  const Case cases[] = {
      {MeshKind::Cube, glm::vec3(-0.5f), glm::vec3(0.5f)},
      {MeshKind::Brick, glm::vec3(-0.5f), glm::vec3(0.5f)},
      {MeshKind::Sphere, glm::vec3(-0.5f), glm::vec3(0.5f)},
      {MeshKind::Capsule, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
      {MeshKind::Cylinder, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
      {MeshKind::Cone, glm::vec3(-0.5f), glm::vec3(0.5f)},
      {MeshKind::Plane, {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(MeshFactory::Name(c.kind));
    MeshData m = MeshFactory::Build(c.kind);
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    glm::vec3 lo, hi;
    m.Bounds(lo, hi);
    EXPECT_LT(glm::length(lo - c.min), 0.02f);
    EXPECT_LT(glm::length(hi - c.max), 0.02f);
    for (const MeshVertex& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
    // Convex shapes: every non-degenerate triangle's winding faces away from the centre.
    int inward = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                d = m.vertices[m.indices[i + 2]].position;
      glm::vec3 n = glm::cross(b - a, d - a);
      // Zero-area triangles have no facing, and normalising their near-zero cross product could
      // give NaN in the winding check below.
      if (glm::length(n) < 1e-7f) continue;
      glm::vec3 centroid = (a + b + d) / 3.0f;
      // The plane lies in y = 0, so a centroid there is at right angles to the normal and its sign
      // test would tell nothing; an upward vector stands in for it.
      if (c.kind == MeshKind::Plane) centroid = glm::vec3(0, 1, 0);  // single-sided, faces up
      if (glm::dot(n, centroid) < 0.0f) ++inward;
      EXPECT_GT(glm::dot(glm::normalize(n), m.vertices[m.indices[i]].normal), 0.0f) << "winding and normal disagree";
    }
    EXPECT_EQ(inward, 0);
  }
}

TEST(MeshFactory, SceneNamesRoundTripAndUnknownNamesAreRejected) {
  for (int i = 0; i < static_cast<int>(MeshKind::Count); ++i) {
    MeshKind k{};
    ASSERT_TRUE(MeshFactory::FromName(MeshFactory::Name(static_cast<MeshKind>(i)), k));
    EXPECT_EQ(static_cast<int>(k), i);
  }
  // Preset so that the last check can show that a failed lookup leaves the output argument
  // untouched.
  MeshKind k = MeshKind::Sphere;
  EXPECT_FALSE(MeshFactory::FromName("teapot", k));
  EXPECT_FALSE(MeshFactory::FromName("", k));
  EXPECT_EQ(k, MeshKind::Sphere);
}

TEST(CharacterFigure, EveryStateGivesAStandingFigureOfFinitePartsAboveTheGround) {
  for (const char* state : {"Idle", "Run", "Fail", "GetUp", "Win", "Lose", "Wait", "Unknown", ""}) {
    for (float t : {0.0f, 0.2f, 0.7f, 3.3f, 100.0f}) {
      SCOPED_TRACE(std::string(state) + " at " + std::to_string(t));
      auto parts = CharacterFigure::Build(CharacterFigure::PoseFor(state, t, 1.0f));
      ASSERT_EQ(parts.size(), static_cast<size_t>(CharacterFigure::kPartCount));
      float lowest = 1e9f, highest = -1e9f;
      for (const FigurePart& p : parts) {
        // Column 3 of the matrix is the translation, so the heights compared below are those of
        // part origins, not of their outer edges.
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
  // Same moment as the run above, but a third argument of 0 takes the swing out of the legs.
  CharacterPose still = CharacterFigure::PoseFor("Run", 0.1f, 0.0f);
  EXPECT_FLOAT_EQ(still.legLeft.x, 0.0f);
  // Knocked down ends lying on the back, the head far from upright.
  auto lying = CharacterFigure::Build(CharacterFigure::Fall(2.0f));
  // Index 5 is taken as the head, so this check depends on the order in which Build lists the
  // parts.
  glm::vec3 head(lying[5].transform[3]);
  EXPECT_LT(head.y, 0.7f);
}
