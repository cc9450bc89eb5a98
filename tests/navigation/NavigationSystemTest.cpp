/*
 * Drives the navigation system through whole engine frames and checks what a game sees of its
 * agents: walking round a wall, stopping and resuming, being moved or destroyed, and set-up from a
 * scene file. A test loads a scene first, which builds the mesh from its NavMeshSource boxes, then
 * gives an agent a destination and steps frames, since paths and motion come with the frames and
 * not with the call. The agents write their movement to the transforms of their objects, and the
 * tests read it there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "NavTestArena.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSettings.h"
#include "platform/navigation/NavMeshSource.h"
#include "platform/navigation/NavigationComponents.h"
#include "platform/navigation/NavigationSystem.h"

namespace {

/// Moves its object to `to` before the first frame, as level set-up code places obstacles.
class MoveOnStart : public Component {
  BY_COMPONENT("MoveOnStart")

 public:
  // Start reads this on the first step, not when the part is added, so setting it straight after
  // AddComponent is early enough.
  Vector3 to;
  void Start() override { transform->SetPosition(to); }
  static void Describe(TypeBuilder<MoveOnStart>&) {}
};

// The box comes from the source alone, with no collider. `walkable` decides its role: true gives
// floor on top of the box, false an obstacle that carves.
GameObject* AddBox(Engine& e, const char* name, Vector3 position, Vector3 size, bool walkable) {
  GameObject* o = e.CreateObject(name);
  o->transform->SetPosition(position);
  NavMeshSource* s = o->AddComponent<NavMeshSource>();
  s->walkable = walkable;
  s->size = size;
  return o;
}

/// The wall arena of the crowd tests, built from scene objects.
void BuildArena(Engine& e) {
  AddBox(e, "Floor", {0, -0.5f, 0}, {60, 1, 60}, true);
  AddBox(e, "Wall", {0, 1, 0}, {1, 2, 20}, false);
}

// Returns the agent and not its object; tests reach the object through the agent's transform or
// gameObject.
NavMeshAgent* AddAgent(Engine& e, const char* name, Vector3 position) {
  GameObject* o = e.CreateObject(name);
  o->transform->SetPosition(position);
  return o->AddComponent<NavMeshAgent>();
}

// Mutes the process-wide log around a test and owns the engine that RunUntil steps.
class NavigationSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetMuted(true); }
  void TearDown() override { Log::SetMuted(false); }

  /// Steps frames until `done` holds or `seconds` pass; returns the time used [s].
  template <class Done>
  float RunUntil(float seconds, Done done) {
    // `done` is asked before each step, so a condition that already holds costs no frame and gives
    // 0. Running out of time gives at least `seconds`, which is why callers check that the result
    // is below their limit to learn that the condition was met.
    float t = 0;
    while (t < seconds && !done()) {
      engine.Step();
      t += Engine::kHeadlessFrame;
    }
    return t;
  }

  Engine engine;
};

TEST_F(NavigationSystemTest, ObjectWalksRoundTheWallFacingItsMotion) {
  NavMeshAgent* agent = nullptr;
  engine.LoadSceneBuiltBy("Arena", [&](Engine& e) {
    BuildArena(e);
    agent = AddAgent(e, "Opponent", {-10, 0, 0});
  });
  ASSERT_TRUE(NavigationSystem::Of(engine).Mesh().IsBuilt());
  ASSERT_TRUE(agent->SetDestination({10, 0, 0}));
  // SetDestination only accepts the request; the path itself is worked out in later frames.
  EXPECT_TRUE(agent->PathPending());

  bool enteredWall = false;
  bool facedMotion = false;
  // The condition also serves as a per-frame probe: it collects the two flags on its way, so a
  // single frame inside the wall is enough to fail the test.
  float t = RunUntil(20.0f, [&] {
    Vector3 p = agent->transform->GetPosition();
    // The margin of 0.3 widens the wall to x within 0.8 and z within 10.3 of its centre, so the
    // agent's centre has to keep a distance from the faces and not merely stay outside them.
    enteredWall |= InsideWall(p, 0.3f);
    Vector3 v = agent->GetVelocity();
    if (v.Magnitude() > 3.0f) {
      // Cruising: it looks where it goes and stays upright.
      Vector3 forward = agent->transform->Forward();
      // 0.98 is the cosine of about 11 degrees. One cruising frame within that angle is enough, as
      // the agent may lag behind its motion while it turns.
      facedMotion |= Vector3::Dot(forward, v.Normalized()) > 0.98f;
      EXPECT_NEAR(agent->transform->Up().y, 1.0f, 1e-4f);
    }
    // A distance counts as arrival only once the path is there, hence the check for a pending one
    // first.
    return !agent->PathPending() && agent->RemainingDistance() < 3.0f;
  });
  EXPECT_LT(t, 14.0f);
  EXPECT_FALSE(enteredWall);
  EXPECT_TRUE(facedMotion);
  EXPECT_LT(Vector3::Distance(agent->transform->GetPosition(), {10, 0, 0}), 3.5f);
}

TEST_F(NavigationSystemTest, StoppedAgentHoldsItsObjectStillUntilResumed) {
  NavMeshAgent* agent = nullptr;
  engine.LoadSceneBuiltBy("Arena", [&](Engine& e) {
    BuildArena(e);
    // At z = 15 the way passes beyond the wall's end at z = 10, so the agent goes straight and no
    // detour affects the timing.
    agent = AddAgent(e, "Opponent", {-10, 0, 15});
  });
  agent->SetDestination({10, 0, 15});
  engine.Simulate(1.0f);
  agent->SetStopped(true);
  // Read right after the stop and before a further frame, so even one step of coasting would show
  // up in the comparison.
  Vector3 held = agent->transform->GetPosition();
  engine.Simulate(1.0f);
  EXPECT_TRUE(agent->IsStopped());
  EXPECT_TRUE(Vector3::ApproxEqual(agent->transform->GetPosition(), held, 1e-4f));
  EXPECT_EQ(agent->GetVelocity(), Vector3::Zero());

  // A stopped agent leaves the object's rotation to the game (e.g. turning to the camera).
  agent->transform->SetRotation(Quaternion::Euler(0, -90, 0));
  engine.Step();
  EXPECT_LT(Quaternion::Angle(agent->transform->GetRotation(), Quaternion::Euler(0, -90, 0)), 0.01f);

  agent->SetStopped(false);
  // No new destination is set after the resume: the agent must still have the one from before the
  // stop.
  float t = RunUntil(10.0f, [&] { return agent->RemainingDistance() < 3.0f; });
  EXPECT_LT(t, 10.0f);
}

// Covers both ways to destroy an object: Destroy, which takes effect at the end of the frame, and
// DestroyImmediate, which must take the agent out of the crowd before it returns.
TEST_F(NavigationSystemTest, DestroyedAgentLeavesTheCrowdAtOnce) {
  NavMeshAgent* a = nullptr;
  NavMeshAgent* b = nullptr;
  engine.LoadSceneBuiltBy("Arena", [&](Engine& e) {
    BuildArena(e);
    a = AddAgent(e, "A", {-10, 0, 5});
    b = AddAgent(e, "B", {-10, 0, -5});
  });
  NavigationSystem& nav = NavigationSystem::Of(engine);
  ASSERT_EQ(nav.Crowd().AgentCount(), 2);
  // Both agents get a destination first, so that they are destroyed while under way and not while
  // idle.
  a->SetDestination({10, 0, 5});
  b->SetDestination({10, 0, -5});
  engine.Step();

  engine.Destroy(a->gameObject);  // leaves at the end of this frame
  engine.Step();
  EXPECT_EQ(nav.Crowd().AgentCount(), 1);
  EXPECT_EQ(nav.AgentCount(), 1);

  // The raw pointer `b` must not be used after the next line. The Ref made beforehand can still be
  // asked, and it tests false once the agent is gone.
  Ref<NavMeshAgent> survivor(b);
  engine.DestroyImmediate(b->gameObject);
  EXPECT_EQ(nav.Crowd().AgentCount(), 0);
  EXPECT_FALSE(survivor);
  engine.Simulate(0.5f);  // nothing refers to the dead agents
}

TEST_F(NavigationSystemTest, NoWalkableGeometryIsAnErrorAndTheAgentStaysPut) {
  LogCapture log;
  NavMeshAgent* agent = nullptr;
  engine.LoadSceneBuiltBy("Empty", [&](Engine& e) {
    AddBox(e, "Wall", {0, 1, 0}, {1, 2, 20}, false);
    agent = AddAgent(e, "Opponent", {3, 0, 3});
  });
  // The wall is an obstacle and there is no floor, so the build at load fails. What follows checks
  // that the agent copes without a mesh: the request is refused, it does not move at all, and its
  // distance is infinite, not 0, which would read as having arrived.
  EXPECT_TRUE(log.Contains("NavMesh build failed: no walkable geometry"));
  EXPECT_FALSE(agent->SetDestination({10, 0, 0}));
  engine.Simulate(1.0f);
  EXPECT_EQ(agent->transform->GetPosition(), Vector3(3, 0, 3));
  EXPECT_FALSE(agent->PathPending());
  EXPECT_FALSE(agent->HasPath());
  EXPECT_TRUE(std::isinf(agent->RemainingDistance()));
}

TEST_F(NavigationSystemTest, SceneWithoutNavigationLogsNothing) {
  LogCapture log;
  // The system exists here, as it does in a game, but the scene has neither sources nor agents.
  // That must count as nothing to do, unlike the wall and agent without a floor in the test above.
  NavigationSystem::Of(engine);
  engine.LoadSceneBuiltBy("Menu", [](Engine& e) { e.CreateObject("Camera"); });
  engine.Simulate(0.2f);
  EXPECT_FALSE(log.Contains("NavMesh"));
}

TEST_F(NavigationSystemTest, ObstacleMovedBeforeTheFirstFrameCarvesWhereItEndsUp) {
  NavMeshAgent* agent = nullptr;
  engine.LoadSceneBuiltBy("Arena", [&](Engine& e) {
    AddBox(e, "Floor", {0, -0.5f, 0}, {60, 1, 60}, true);
    // At load the wall covers z from 15 to 35, well off the line from x = -10 to x = 10 at z = 0.
    // A mesh kept from the load would give a straight path of 20 units and fail the limit of 27
    // below.
    GameObject* wall = AddBox(e, "Wall", {0, 1, 25}, {1, 2, 20}, false);  // out of the way at load
    wall->AddComponent<MoveOnStart>()->to = {0, 1, 0};
    agent = AddAgent(e, "Opponent", {-10, 0, 0});
  });
  engine.Step();  // Start moves the wall; the frame's crowd update sees the rebuilt mesh
  agent->SetDestination({10, 0, 0});
  RunUntil(2.0f, [&] { return agent->HasPath(); });
  EXPECT_GT(agent->RemainingDistance(), 27.0f);  // round the wall, not straight through
}

TEST_F(NavigationSystemTest, ObjectMovedByTheGameTakesItsAgentAlong) {
  NavMeshAgent* agent = nullptr;
  engine.LoadSceneBuiltBy("Arena", [&](Engine& e) {
    BuildArena(e);
    agent = AddAgent(e, "Opponent", {-10, 0, 0});
  });
  agent->SetDestination({-10, 0, 10});
  engine.Step();
  agent->transform->SetPosition({-10, 0, 8});  // e.g. respawned near the goal
  engine.Step();
  // The goal is at z = 10 and the object was put at z = 8, so about 2 units remain. An agent that
  // had kept its own position would still have about 10 to go.
  EXPECT_LT(agent->RemainingDistance(), 2.5f);

  // Warp brings the given point down to the floor: y = 0.7 goes in and about 0 comes out. From
  // there the old goal is about 31.6 away, sqrt(10 * 10 + 30 * 30), so the limit of 20 shows that
  // the destination was kept.
  ASSERT_TRUE(agent->Warp({-20, 0.7f, -20}));
  EXPECT_TRUE(Vector3::ApproxEqual(agent->transform->GetPosition(), {-20, 0, -20}, 0.15f));
  EXPECT_GT(agent->RemainingDistance(), 20.0f);  // it still heads for its destination
}

TEST_F(NavigationSystemTest, SceneFileSetsUpNavigation) {
  // The types must be registered before the load, because the file names its parts by type.
  RegisterNavigationComponents(ComponentRegistry::Global());
  std::string file = ::testing::TempDir() + "/nav_arena.scene.json";
  // The stream is a temporary that closes at the end of this statement, so the whole text is on
  // disk before the scene is loaded from it.
  std::ofstream(file) << R"({
    "name": "NavArena",
    "settings": {"navigation": {"agentRadius": 1.0}},
    "objects": [
      {"name": "Floor", "position": [0, -0.5, 0],
       "components": [{"type": "NavMeshSource", "walkable": true, "size": [60, 1, 60]}]},
      {"name": "Wall", "position": [0, 1, 0], "rotation": [0, 90, 0],
       "components": [{"type": "NavMeshSource", "size": [1, 2, 20]}]},
      {"name": "Opponent", "position": [0, 0, -10],
       "components": [{"type": "NavMeshAgent", "speed": 5, "stoppingDistance": 0.5}]}
    ]
  })";
  engine.LoadSceneFile(file);
  NavMesh& mesh = NavigationSystem::Of(engine).Mesh();
  ASSERT_TRUE(mesh.IsBuilt());
  EXPECT_FLOAT_EQ(mesh.Settings().agentRadius, 1.0f);
  // The wall is turned to run along x; the floor keeps 1 unit clear of its faces.
  Vector3 p;
  ASSERT_TRUE(mesh.FindNearestPoint({3, 0, 0}, p));
  // The wall's face is at z = 0.5 and the radius from the file is 1, which puts the floor's edge
  // at 1.5; 0.25 is allowed for the coarseness of the mesh.
  EXPECT_GT(std::fabs(p.z), 0.5f + 1.0f - 0.25f);

  // A NavMeshSettings part overrides the scene settings.
  GameObject* settingsObject = engine.CreateObject("Navigation");
  settingsObject->AddComponent<NavMeshSettings>()->agentRadius = 0.4f;
  // The new settings take effect in a frame, not when the part is added. `mesh` is the same object
  // before and after the rebuild, so the reference stays good.
  engine.Step();
  EXPECT_FLOAT_EQ(mesh.Settings().agentRadius, 0.4f);

  NavMeshAgent* agent = engine.FindObjectOfType<NavMeshAgent>();
  ASSERT_NE(agent, nullptr);
  EXPECT_FLOAT_EQ(agent->speed, 5.0f);
  agent->SetDestination({0, 0, 10});
  // Being close is not enough, the agent must also have come to a halt, so that the last check
  // measures where it stops against its stoppingDistance of 0.5.
  float t = RunUntil(
      15.0f, [&] { return agent->RemainingDistance() < 2.0f && agent->GetVelocity().Magnitude() < 0.01f; });
  EXPECT_LT(t, 15.0f);
  EXPECT_LE(agent->RemainingDistance(), 0.5f);
}

}  // namespace
