/*
 * Walks agents of a NavCrowd over a mesh built from the wall arena and checks where they go, how
 * fast and what they report. The fixture builds the mesh and hands the crowd a pointer to it; a
 * test then adds an agent, gives it a destination and advances the crowd in steps of kStep.
 * SetDestination only starts the planning, so PathPending, HasPath and RemainingDistance change
 * over later updates. Some tests build the mesh anew under a crowd that already uses it. The
 * determinism test makes a mesh and a crowd of its own for each run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "NavTestArena.h"
#include "platform/core/Log.h"
#include "platform/navigation/NavCrowd.h"
#include "platform/navigation/NavMesh.h"

namespace {

class NavCrowdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetMuted(true);
    // A fatal failure here skips the test body but TearDown still runs, so the log does not stay
    // muted.
    ASSERT_TRUE(mesh.Build(WallArena(), NavMeshBuildSettings{}));
    crowd.SetNavMesh(&mesh);
  }
  void TearDown() override { Log::SetMuted(false); }

  /// Steps until `done` holds or `seconds` pass; returns the simulated time used [s].
  template <class Done>
  float RunUntil(float seconds, Done done) {
    // `done` is asked before each step, so a condition that already holds costs no time and
    // returns 0. A result below `seconds` means the condition was met; callers compare against
    // their limit to notice a timeout.
    float t = 0;
    while (t < seconds && !done()) {
      crowd.Update(kStep);
      t += kStep;
    }
    return t;
  }
  void Run(float seconds) {
    RunUntil(seconds, [] { return false; });
  }

  // Declared before the crowd, which holds a pointer to it, so the crowd is destroyed first.
  NavMesh mesh;
  NavCrowd crowd;
};

TEST_F(NavCrowdTest, AgentReachesAGoalBehindTheWall) {
  NavAgentId id = crowd.AddAgent({-10, 0, 0}, NavAgentParams{});
  ASSERT_NE(id, 0u);
  EXPECT_EQ(crowd.RemainingDistance(id), NavCrowd::kUnknownDistance);
  ASSERT_TRUE(crowd.SetDestination(id, {10, 0, 0}));
  EXPECT_TRUE(crowd.PathPending(id));
  EXPECT_EQ(crowd.RemainingDistance(id), NavCrowd::kUnknownDistance);

  float tPlanned = RunUntil(2.0f, [&] { return !crowd.PathPending(id); });
  ASSERT_LT(tPlanned, 2.0f);
  ASSERT_TRUE(crowd.HasPath(id));
  // The whole way round the wall, not just the distance to the next corner.
  EXPECT_GT(crowd.RemainingDistance(id), 27.0f);

  bool enteredWall = false;
  // The condition runs once per step, so the wall is checked at each position along the way and
  // not just at the end.
  float t = RunUntil(20.0f, [&] {
    enteredWall |= InsideWall(crowd.GetPosition(id), 0.3f);
    return crowd.RemainingDistance(id) < 3.0f;
  });
  EXPECT_FALSE(enteredWall);
  // About 30 units at 3.5 units/s, with turns.
  ASSERT_LT(t, 14.0f) << "did not come near the goal";
  EXPECT_FALSE(crowd.PathPending(id));
  EXPECT_LT(Vector3::Distance(crowd.GetPosition(id), {10, 0, 0}), 3.5f);

  Run(3.0f);
  EXPECT_LT(Vector3::Distance(crowd.GetPosition(id), {10, 0, 0}), 0.3f);
  EXPECT_LT(crowd.RemainingDistance(id), 0.3f);
  EXPECT_LT(crowd.GetVelocity(id).Magnitude(), 0.2f);
}

// The shortcut of RemainingBelow must answer as comparing RemainingDistance does, all the way
// round the wall (where the path is much longer than the straight line) and at the goal.
TEST_F(NavCrowdTest, RemainingBelowAgreesWithTheMeasuredDistance) {
  NavAgentId id = crowd.AddAgent({-10, 0, 0}, NavAgentParams{});
  // 1e9 exceeds any path in the arena, so the answer can only be false because there is no path.
  EXPECT_FALSE(crowd.RemainingBelow(id, 1e9f)) << "no path yet";
  ASSERT_TRUE(crowd.SetDestination(id, {10, 0, 0}));
  int disagreements = 0, below = 0;
  for (int i = 0; i < 1000; ++i) {
    crowd.Update(kStep);
    // 21 and 25 lie between the straight line of 20 units and the path of about 28: at the start a
    // shortcut that looked at the straight line alone would answer true for both, and wrongly. 0.3
    // and 3 try the end of the walk.
    const float limits[] = {0.3f, 3.0f, 21.0f, 25.0f};
    bool answers[4];
    // All asked before the distance is measured (and kept for the step).
    for (int k = 0; k < 4; ++k) answers[k] = crowd.RemainingBelow(id, limits[k]);
    for (int k = 0; k < 4; ++k) {
      disagreements += answers[k] != (crowd.RemainingDistance(id) < limits[k]) ? 1 : 0;
      below += answers[k] ? 1 : 0;
    }
  }
  EXPECT_EQ(disagreements, 0);
  // Each limit can add at most 1000, so more than 1000 takes at least two of them; without this, a
  // crowd that never moved would pass with all answers false.
  EXPECT_GT(below, 1000) << "the walk reached every limit";
}

TEST_F(NavCrowdTest, StoppedAgentHoldsStillEvenWhenBumpedAndResumes) {
  NavAgentId walker = crowd.AddAgent({-10, 0, 15}, NavAgentParams{});
  ASSERT_TRUE(crowd.SetDestination(walker, {10, 0, 15}));
  Run(1.0f);
  ASSERT_GT(crowd.GetVelocity(walker).Magnitude(), 1.0f);

  crowd.SetStopped(walker, true);
  EXPECT_TRUE(crowd.IsStopped(walker));
  EXPECT_EQ(crowd.GetVelocity(walker), Vector3::Zero());
  Vector3 held = crowd.GetPosition(walker);

  // Another agent lands overlapping it: the crowd pushes overlapping agents apart.
  NavAgentId other = crowd.AddAgent(held + Vector3{0.3f, 0, 0.1f}, NavAgentParams{});
  // The goal is on the far side of the walker, so the newcomer keeps pressing towards it instead
  // of stepping away.
  ASSERT_TRUE(crowd.SetDestination(other, held + Vector3{-5, 0, 0}));
  Run(4.0f);
  EXPECT_TRUE(Vector3::ApproxEqual(crowd.GetPosition(walker), held, 1e-3f));
  EXPECT_EQ(crowd.GetVelocity(walker), Vector3::Zero());
  // It kept its path while stopped.
  EXPECT_TRUE(crowd.HasPath(walker));
  EXPECT_FALSE(crowd.PathPending(walker));

  // No new SetDestination follows: the walker must go on along the path it kept.
  crowd.SetStopped(walker, false);
  float t = RunUntil(15.0f, [&] { return crowd.RemainingDistance(walker) < 3.0f; });
  EXPECT_LT(t, 15.0f);
  EXPECT_GT(crowd.GetPosition(walker).x, held.x + 3.0f);
}

TEST_F(NavCrowdTest, FacingTurnsTowardsMotionAtTheAngularSpeed) {
  NavAgentParams params;
  params.angularSpeed = 90.0f;  // [deg/s]
  NavAgentId id = crowd.AddAgent({-10, 0, 15}, params);
  EXPECT_EQ(crowd.GetFacingYaw(id), 0.0f);
  ASSERT_TRUE(crowd.SetDestination(id, {10, 0, 15}));  // straight along +x: yaw 90

  float previous = 0;
  for (int i = 0; i < 30; ++i) {
    crowd.Update(kStep);
    float yaw = crowd.GetFacingYaw(id);
    // A quarter turn at 90 degrees per second needs a full second, so no single step may turn
    // further than its share; the small extra allows for float rounding.
    EXPECT_LE(std::fabs(yaw - previous), 90.0f * kStep + 1e-4f);
    previous = yaw;
  }
  Run(1.5f);
  EXPECT_NEAR(crowd.GetFacingYaw(id), 90.0f, 1.0f);
}

TEST_F(NavCrowdTest, StoppingDistanceEndsTheWalkEarly) {
  NavAgentParams params;
  params.stoppingDistance = 2.0f;
  NavAgentId id = crowd.AddAgent({-10, 0, 15}, params);
  ASSERT_TRUE(crowd.SetDestination(id, {10, 0, 15}));
  Run(12.0f);
  float left = crowd.RemainingDistance(id);
  EXPECT_LE(left, 2.0f);
  // 3.5^2 / (2 * 8) is about 0.77, so braking that starts 2 units out ends with about 1.2 left.
  EXPECT_GT(left, 1.0f);  // braking from 3.5 units/s at 8 units/s^2 takes under a unit
  EXPECT_LT(crowd.GetVelocity(id).Magnitude(), 0.01f);
}

TEST_F(NavCrowdTest, RemovedAgentLeavesAndIdsAreNotReused) {
  NavAgentId a = crowd.AddAgent({-10, 0, 5}, NavAgentParams{});
  NavAgentId b = crowd.AddAgent({-10, 0, -5}, NavAgentParams{});
  crowd.SetDestination(b, {10, 0, -5});
  crowd.RemoveAgent(a);
  EXPECT_FALSE(crowd.Contains(a));
  EXPECT_EQ(crowd.AgentCount(), 1);
  EXPECT_FALSE(crowd.SetDestination(a, {0, 0, 0}));
  EXPECT_EQ(crowd.RemainingDistance(a), NavCrowd::kUnknownDistance);
  // Same place as the removed agent, yet a new id: a caller still holding `a` must not reach the
  // newcomer by it.
  NavAgentId c = crowd.AddAgent({-10, 0, 5}, NavAgentParams{});
  EXPECT_NE(c, a);
  Run(1.0f);
  EXPECT_GT(crowd.GetPosition(b).x, -8.0f);  // the survivor walks on
}

TEST_F(NavCrowdTest, NonFiniteInputIsRejectedAndChangesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  LogCapture log;
  EXPECT_EQ(crowd.AddAgent({nan, 0, 0}, NavAgentParams{}), 0u);
  NavAgentParams badParams;
  badParams.speed = nan;
  EXPECT_EQ(crowd.AddAgent({0, 0, 0}, badParams), 0u);

  NavAgentId id = crowd.AddAgent({-10, 0, 15}, NavAgentParams{});
  ASSERT_TRUE(crowd.SetDestination(id, {10, 0, 15}));
  Run(0.5f);
  Vector3 before = crowd.GetPosition(id);
  EXPECT_FALSE(crowd.SetDestination(id, {0, nan, 0}));
  EXPECT_FALSE(crowd.Warp(id, {inf, 0, 0}));
  crowd.Update(nan);
  // A NaN step that got through would spread into the position, and NaN equals nothing.
  EXPECT_EQ(crowd.GetPosition(id), before);
  EXPECT_GE(log.Lines().size(), 4u);
  // Still heading for the old destination.
  Run(8.0f);
  EXPECT_LT(Vector3::Distance(crowd.GetPosition(id), {10, 0, 15}), 1.0f);
}

TEST_F(NavCrowdTest, WarpMovesAtOnceAndKeepsTheDestination) {
  NavAgentId id = crowd.AddAgent({-10, 0, 0}, NavAgentParams{});
  ASSERT_TRUE(crowd.SetDestination(id, {10, 0, 0}));
  Run(0.5f);
  // The point is half a unit above the floor; Warp puts the agent down on the mesh, hence y near 0
  // below.
  ASSERT_TRUE(crowd.Warp(id, {8, 0.5f, 5}));
  EXPECT_TRUE(Vector3::ApproxEqual(crowd.GetPosition(id), {8, 0, 5}, 0.15f));
  EXPECT_EQ(crowd.GetVelocity(id), Vector3::Zero());
  float t = RunUntil(5.0f, [&] { return crowd.RemainingDistance(id) < 0.5f; });
  EXPECT_LT(t, 4.0f);  // about 5.4 units from the warp point, not 30 from the start

  EXPECT_FALSE(crowd.Warp(id, {100, 0, 100}));  // off the mesh: it stands there and goes nowhere
  Run(1.0f);
  EXPECT_EQ(crowd.GetPosition(id), Vector3(100, 0, 100));
}

TEST_F(NavCrowdTest, UnreachableGoalGivesAPartialPathToTheClosestPoint) {
  NavMeshGeometry g = WallArena();
  g.AddWalkableBox(NavMeshGeometry::AxisAlignedBox({40, -0.5f, 0}, {10, 1, 10}));
  ASSERT_TRUE(mesh.Build(g, NavMeshBuildSettings{}));
  NavAgentId id = crowd.AddAgent({20, 0, 0}, NavAgentParams{});
  ASSERT_TRUE(crowd.SetDestination(id, {40, 0, 0}));
  // The distance runs to the end of the partial path near x = 29.5, not to the goal 10.5 units
  // further, or it would never drop below 3.
  float t = RunUntil(10.0f, [&] { return crowd.RemainingDistance(id) < 3.0f; });
  EXPECT_LT(t, 10.0f);
  EXPECT_TRUE(crowd.PathPartial(id));
  Run(3.0f);
  EXPECT_NEAR(crowd.GetPosition(id).x, 29.5f, 0.5f);  // the main floor's edge less the agent radius
}

TEST_F(NavCrowdTest, RebuiltMeshKeepsAgentsAndTheirDestinations) {
  NavAgentId id = crowd.AddAgent({-10, 0, 0}, NavAgentParams{});
  ASSERT_TRUE(crowd.SetDestination(id, {10, 0, 0}));
  Run(1.0f);
  Vector3 before = crowd.GetPosition(id);

  // The wall moves out of the way; the crowd picks up the new mesh by itself.
  NavMeshGeometry g;
  g.AddWalkableBox(NavMeshGeometry::AxisAlignedBox({0, -0.5f, 0}, {60, 1, 60}));
  g.AddObstacleBox(NavMeshGeometry::AxisAlignedBox({0, 1, 25}, {1, 2, 4}));
  ASSERT_TRUE(mesh.Build(g, NavMeshBuildSettings{}));
  // Build alone moves nobody; the crowd notices the change in its next Update, and planning again
  // may leave the path pending at first.
  EXPECT_TRUE(Vector3::ApproxEqual(crowd.GetPosition(id), before, 1e-4f));
  crowd.Update(kStep);
  EXPECT_TRUE(crowd.HasPath(id) || crowd.PathPending(id));
  float t = RunUntil(15.0f, [&] { return crowd.RemainingDistance(id) < 0.5f; });
  EXPECT_LT(t, 15.0f);
  EXPECT_LT(Vector3::Distance(crowd.GetPosition(id), {10, 0, 0}), 1.0f);

  // A mesh that fails to build leaves the agent standing.
  NavMeshGeometry none;
  EXPECT_FALSE(mesh.Build(none, NavMeshBuildSettings{}));
  Vector3 stand = crowd.GetPosition(id);
  crowd.SetDestination(id, {-10, 0, 0});
  Run(1.0f);
  EXPECT_EQ(crowd.GetPosition(id), stand);
  EXPECT_EQ(crowd.RemainingDistance(id), NavCrowd::kUnknownDistance);
}

TEST_F(NavCrowdTest, ACrowdFillsToItsLimitAndAgentsKeepTheirPlacesAndGoalsAsItGrows) {
  // Walkers along z = -20, all heading to x = +20; more keep coming while they walk.
  std::vector<NavAgentId> ids;
  auto add = [&](int i) {
    // Rows of ten: agent 13 starts at x = -20 + 1.5 * 3 = -15.5, z = -22, and its goal is in the
    // same row. A failed ASSERT leaves just this lambda, not the test.
    NavAgentId id = crowd.AddAgent({-20.0f + 1.5f * static_cast<float>(i % 10), 0, -20.0f - 2.0f * (i / 10)},
                                   NavAgentParams{});
    ASSERT_NE(id, 0u) << "agent " << i;
    ASSERT_TRUE(crowd.SetDestination(id, {20, 0, -20.0f - 2.0f * (i / 10)}));
    ids.push_back(id);
  };
  for (int i = 0; i < 8; ++i) add(i);
  Run(0.5f);
  std::vector<Vector3> before;
  for (NavAgentId id : ids) before.push_back(crowd.GetPosition(id));
  for (int i = 8; i < 40; ++i) add(i);
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_TRUE(Vector3::ApproxEqual(crowd.GetPosition(ids[i]), before[i], 1e-4f)) << "agent " << i;
  Run(1.0f);
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_TRUE(crowd.HasPath(ids[i])) << "agent " << i;
    EXPECT_GT(crowd.GetPosition(ids[i]).x, -20.0f + 1.5f * static_cast<float>(i % 10) + 1.0f)
        << "agent " << i;
  }

  NavCrowd small(3);
  small.SetNavMesh(&mesh);
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(small.AddAgent({static_cast<float>(i) * 2, 0, 5}, NavAgentParams{}), 0u);
  LogCapture log;
  // Three agents fill this crowd, so the fourth gets id 0 and a log line.
  EXPECT_EQ(small.AddAgent({-6, 0, 5}, NavAgentParams{}), 0u);
  EXPECT_TRUE(log.Contains("the crowd is full"));
}

TEST(NavCrowdDeterminism, SameCallsGiveTheSameMotion) {
  Log::SetMuted(true);
  auto simulate = [] {
    NavMesh mesh;
    mesh.Build(WallArena(), NavMeshBuildSettings{});
    NavCrowd crowd;
    crowd.SetNavMesh(&mesh);
    std::vector<NavAgentId> ids;
    // Eight agents on a ring, each heading for the opposite side: they meet in the middle.
    for (int i = 0; i < 8; ++i) {
      // 0.785398 is a quarter of pi, so eight steps close the circle.
      float a = static_cast<float>(i) * 0.785398f;
      ids.push_back(crowd.AddAgent({12 * std::cos(a), 0, 12 * std::sin(a)}, NavAgentParams{}));
      crowd.SetDestination(ids.back(), {-12 * std::cos(a), 0, -12 * std::sin(a)});
    }
    std::vector<Vector3> trace;
    for (int step = 0; step < 400; ++step) {
      crowd.Update(kStep);
      for (NavAgentId id : ids) trace.push_back(crowd.GetPosition(id));
    }
    return trace;
  };
  std::vector<Vector3> first = simulate();
  std::vector<Vector3> second = simulate();
  // The trace holds 400 steps of 8 agents, 3200 positions, so a difference at any step counts, not
  // just where the agents end.
  EXPECT_TRUE(first == second);
  Log::SetMuted(false);
}

}  // namespace
