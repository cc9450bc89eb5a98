/*
 * Builds each listed mesh and checks its size, normals and triangle winding, then checks that mesh
 * names convert both ways. The geometry test relies on the shapes being convex and centred on the
 * origin, because it uses a triangle's centroid as the outward direction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/MeshFactory.h"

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
    // The tolerance leaves room for round shapes, whose flat facets may not quite reach the exact
    // extent.
    EXPECT_LT(glm::length(lo - c.min), 0.02f);
    EXPECT_LT(glm::length(hi - c.max), 0.02f);
    for (const MeshVertex& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
    // Convex shapes: every non-degenerate triangle's winding faces away from the centre.
    int inward = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                d = m.vertices[m.indices[i + 2]].position;
      glm::vec3 n = glm::cross(b - a, d - a);
      // A triangle with almost no area has no usable direction, and normalising its cross product
      // below would give a meaningless result.
      if (glm::length(n) < 1e-7f) continue;
      glm::vec3 centroid = (a + b + d) / 3.0f;
      // The plane's own centroids lie at y = 0, so their dot product with a vertical normal would
      // be 0 and a flipped face would go uncounted.
      if (c.kind == MeshKind::Plane) centroid = glm::vec3(0, 1, 0);  // single-sided, faces up
      if (glm::dot(n, centroid) < 0.0f) ++inward;
      EXPECT_GT(glm::dot(glm::normalize(n), m.vertices[m.indices[i]].normal), 0.0f)
          << "winding and normal disagree";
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
  // Starts from a known kind to show that a failed lookup leaves the output alone.
  MeshKind k = MeshKind::Sphere;
  EXPECT_FALSE(MeshFactory::FromName("teapot", k));
  EXPECT_FALSE(MeshFactory::FromName("", k));
  EXPECT_EQ(k, MeshKind::Sphere);
}
