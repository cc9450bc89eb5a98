/*
 * Checks which scene objects shape the navigation mesh and when a change to one of them rebuilds
 * it. The scenes are built in code inside LoadSceneBuiltBy, after NavigationSystem::Of has set the
 * system up, so the mesh is ready to probe as soon as the load returns. The tests look at it in
 * two ways: FindNearestPoint shows where floor was kept or carved, and a change of Version shows
 * that a rebuild took place. The last test goes below the system and asks NavSourceCollector
 * directly whether a stored list of sources still matches the scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "NavTestArena.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSource.h"
#include "platform/navigation/NavSourceCollector.h"
#include "platform/navigation/NavigationSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/RigidBody.h"
#include "support/TestLayers.h"

namespace {

// `position` is the box's centre and `size` its full extent: {0, -0.5, 0} with {60, 1, 60} is a
// floor with its top at y = 0 that ends at x = 30. The object is returned so that callers can add
// a body or a source, or change the collider, while the scene is still being built.
GameObject* BoxObject(Engine& e, const char* name, int layer, Vector3 position, Vector3 size) {
  GameObject* o = e.CreateObject(name);
  o->layer = layer;
  o->transform->SetPosition(position);
  o->AddComponent<BoxCollider>()->size = size;
  return o;
}

/// Creates a wall with a static collider before the first frame, as level set-up places build sites.
class PlaceWallOnStart : public Component {
  BY_COMPONENT("PlaceWallOnStart")

 public:
  // The load has already built a mesh without this wall by the time Start runs, so the wall shows
  // up in paths only if the system looks at the scene again.
  void Start() override { BoxObject(GetEngine(), "Site", test_layers::Building, {0, 1, 0}, {1, 2, 20}); }
  static void Describe(TypeBuilder<PlaceWallOnStart>&) {}
};

/// Slides its object along x every frame.
class Slide : public Component {
  BY_COMPONENT("Slide")

 public:
  // The step of 0.01 per frame is small, but it gives the collider a new place in each frame, so
  // the sources differ from the built mesh all the time.
  void Update() override { transform->SetPosition(transform->GetPosition() + Vector3{0.01f, 0, 0}); }
  static void Describe(TypeBuilder<Slide>&) {}
};

// Shares one engine per test, with the navigation system created before a scene is loaded. The log
// is muted for the whole process, not per engine, so TearDown must turn it on again for the tests
// that follow.
class NavSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetMuted(true);
    test_layers::Name(engine);
    NavigationSystem::Of(engine);  // as the game sets it up: colliders alone do not create it
  }
  void TearDown() override { Log::SetMuted(false); }

  /// How far the floor keeps from `center` along x, probing from there.
  float ClearanceX(Vector3 center) {
    // Only x is compared, so the probe must sit where the nearest floor lies sideways. At the
    // centre of the wall the faces are 0.5 away and the ends 10, so the nearest point is beyond a
    // face. EXPECT is used because ASSERT cannot return from a function that gives back a value.
    Vector3 p;
    EXPECT_TRUE(NavigationSystem::Of(engine).Mesh().FindNearestPoint(center, p));
    return std::fabs(p.x - center.x);
  }

  Engine engine;
};

// One load covers both outcomes: the static wall must carve, while the crate, the trigger and the
// brick must leave the floor whole at their own positions.
TEST_F(NavSourceTest, StaticCollidersBecomeFloorAndObstacles) {
  engine.LoadSceneBuiltBy("Arena", [](Engine& e) {
    BoxObject(e, "Floor", test_layers::Ground, {0, -0.5f, 0}, {60, 1, 60});
    BoxObject(e, "Wall", test_layers::Default, {0, 1, 0}, {1, 2, 20});
    // None of these may carve: a moving body, a trigger, a collectable brick.
    BoxObject(e, "Crate", test_layers::Default, {-10, 0.5f, 0}, {1, 1, 1})
        ->AddComponent<RigidBody>()
        ->isKinematic = true;
    // The zone covers x from 8 to 12, so had it carved, the nearest floor to x = 10 would be at
    // least 2 away, far over the 0.05 allowed below.
    BoxObject(e, "Zone", test_layers::Trigger, {10, 1, 0}, {4, 2, 4})
        ->GetComponent<BoxCollider>()
        ->isTrigger = true;
    BoxObject(e, "Brick", test_layers::Brick, {-10, 0.2f, 10}, {0.5f, 0.4f, 1});
    // A separate mesh floor on the Ground layer beside the arena.
    GameObject* stage = e.CreateObject("Stage");
    stage->layer = test_layers::Ground;
    stage->transform->SetPosition({45, 0, 0});
    // The arena's floor ends at x = 30, so a nearest point at x = 45 can come only from this mesh.
    stage->AddComponent<MeshCollider>()->mesh = "plane";
  });
  NavMesh& mesh = NavigationSystem::Of(engine).Mesh();
  ASSERT_TRUE(mesh.IsBuilt());
  // The wall's face is at x = 0.5, so 0.85 asks for at least 0.35 of clearance beyond it, room for
  // an agent's body.
  EXPECT_GT(ClearanceX({0, 0, 0}), 0.85f);  // the wall carves
  // Each spot is the centre of one object that must not carve. The narrowest, the brick, reaches
  // 0.25 to either side in x, so a hole there would still exceed the limit of 0.05.
  for (Vector3 spot : {Vector3{-10, 0, 0}, Vector3{10, 0, 0}, Vector3{-10, 0, 10}}) {
    EXPECT_LT(ClearanceX(spot), 0.05f) << "carved at " << spot.x << "," << spot.z;
  }
  Vector3 p;
  EXPECT_TRUE(mesh.FindNearestPoint({45, 0.5f, 0}, p));
  EXPECT_NEAR(p.x, 45.0f, 0.05f);
}

TEST_F(NavSourceTest, SourcePartReadsItsObjectsBoxColliderAndADisabledOneExcludesIt) {
  engine.LoadSceneBuiltBy("Arena", [](Engine& e) {
    BoxObject(e, "Floor", test_layers::Ground, {0, -0.5f, 0}, {60, 1, 60});
    // Not on the Ground layer, but marked walkable: a raised deck from its collider's box.
    GameObject* deck = BoxObject(e, "Deck", test_layers::Building, {40, 0.5f, 0}, {1, 1, 1});
    // The deck now spans x from 35 to 45 and z from -5 to 5 with its top at y = 1. It begins
    // beyond the arena's floor, so the probe below cannot find that floor instead.
    deck->GetComponent<BoxCollider>()->size = {10, 1, 10};
    NavMeshSource* walk = deck->AddComponent<NavMeshSource>();
    walk->walkable = true;
    walk->size = {1, 1, 1};  // ignored: the collider's box wins
    // A wall kept out of navigation by a disabled source.
    GameObject* ghost = BoxObject(e, "Ghost", test_layers::Default, {0, 1, 0}, {1, 2, 20});
    // The collider alone would carve here as the wall does in the test above. The disabled source
    // beside it must take the whole object out, not hand it back to the collider.
    ghost->AddComponent<NavMeshSource>()->SetEnabled(false);
  });
  NavMesh& mesh = NavigationSystem::Of(engine).Mesh();
  Vector3 p;
  // The probe is 3 units off the deck's centre. A deck taken from the source's own size would end
  // at x = 40.5 and miss x = 43 by 2.5, so the check on x tells the two boxes apart.
  ASSERT_TRUE(mesh.FindNearestPoint({43, 1, 3}, p));
  EXPECT_NEAR(p.y, 1.0f, 0.15f);
  EXPECT_NEAR(p.x, 43.0f, 0.05f);
  EXPECT_LT(ClearanceX({0, 0, 0}), 0.05f);
}

TEST_F(NavSourceTest, ColliderPlacedBeforeTheFirstFrameIsCarved) {
  NavMeshAgent* agent = nullptr;
  engine.LoadSceneBuiltBy("Arena", [&](Engine& e) {
    BoxObject(e, "Floor", test_layers::Ground, {0, -0.5f, 0}, {60, 1, 60});
    e.CreateObject("LevelSetup")->AddComponent<PlaceWallOnStart>();
    GameObject* o = e.CreateObject("Opponent");
    o->transform->SetPosition({-10, 0, 0});
    agent = o->AddComponent<NavMeshAgent>();
  });
  // The first step runs Start, which adds the wall; the second gives the system a frame in which
  // to pick it up before the agent asks for a path.
  engine.Step();
  engine.Step();
  agent->SetDestination({10, 0, 0});
  // The path is not ready at once, so the loop waits for it, for at most 60 frames. It stops at
  // the first path, before the agent has walked far enough to shorten the distance much.
  for (int i = 0; i < 60 && !agent->HasPath(); ++i) engine.Step();
  // Straight through, the way is 20 units. Round a wall end at z = 10 it is about 28.6: 13.8 to
  // the corner, 1 along the end and 13.8 back. A limit of 27 separates the two.
  EXPECT_GT(agent->RemainingDistance(), 27.0f);
}

TEST_F(NavSourceTest, ASourceThatKeepsMovingRebuildsAtMostFourTimesASecond) {
  // Capturing starts before the load so that the message about limited rebuilds is caught whenever
  // it is written.
  LogCapture log;
  engine.LoadSceneBuiltBy("Arena", [](Engine& e) {
    BoxObject(e, "Floor", test_layers::Ground, {0, -0.5f, 0}, {60, 1, 60});
    BoxObject(e, "Gate", test_layers::Default, {0, 1, 0}, {1, 2, 4})->AddComponent<Slide>();
  });
  NavMesh& mesh = NavigationSystem::Of(engine).Mesh();
  // Version goes up with rebuilds, so the difference over one simulated second counts them. The
  // build done by the load is already in `before`.
  uint32_t before = mesh.Version();
  engine.Simulate(1.0f);
  uint32_t rebuilds = mesh.Version() - before;
  // Four a second means 0.25 s between rebuilds, and one second can then hold three to five of
  // them, depending on where it starts. The lower bound shows that the limit delays rebuilds and
  // does not stop them.
  EXPECT_GE(rebuilds, 3u);
  EXPECT_LE(rebuilds, 5u);
  EXPECT_TRUE(log.Contains("rebuilt at most"));
}

TEST_F(NavSourceTest, BricksComingAndGoingLeaveTheMeshAloneAndAWallSwappedInForOneIsCarved) {
  GameObject* brick = nullptr;
  engine.LoadSceneBuiltBy("Arena", [&](Engine& e) {
    BoxObject(e, "Floor", test_layers::Ground, {0, -0.5f, 0}, {60, 1, 60});
    brick = BoxObject(e, "Brick", test_layers::Brick, {-10, 0.2f, 10}, {0.5f, 0.4f, 1});
  });
  // This step lets the first frame's work finish, so that `built` is the version of a settled
  // scene.
  engine.Step();
  NavMesh& mesh = NavigationSystem::Of(engine).Mesh();
  const uint32_t built = mesh.Version();
  for (int i = 0; i < 5; ++i) {
    engine.DestroyImmediate(brick);
    // The new brick lies 1 unit further along z in each round, so neither the set of bodies nor
    // their places stay the same, and still the version must not move.
    brick = BoxObject(engine, "Brick", test_layers::Brick, {-10, 0.2f, 10.0f + static_cast<float>(i)},
                      {0.5f, 0.4f, 1});
    engine.Step();
  }
  EXPECT_EQ(mesh.Version(), built);
  // One body leaves and one comes in the same frame: the count of bodies stays the same.
  engine.DestroyImmediate(brick);
  BoxObject(engine, "Wall", test_layers::Default, {0, 1, 0}, {1, 2, 20});
  engine.Step();
  EXPECT_NE(mesh.Version(), built);
  EXPECT_GT(ClearanceX({0, 0, 0}), 0.85f);
}

// The navigation system compares its sources with the scene only after something that may have
// changed one: each kind of edit must still rebuild the mesh in the frame after it, and a frame
// without any leaves it alone.
TEST(NavSources, EveryKindOfEditRebuildsTheMeshInTheNextFrame) {
  // One edit with its expected outcome. `rebuilt` tells whether the version must differ after a
  // single step; the "nothing" case shows that stepping alone does not change it.
  struct Case {
    const char* name;
    std::function<void(Engine& e, GameObject& wall, GameObject& deck, GameObject& gate)> edit;
    bool rebuilt;
  };
  using O = GameObject;
  const std::vector<Case> cases = {
      {"nothing", [](Engine&, O&, O&, O&) {}, false},
      {"moved",
       [](Engine&, O& w, O&, O&) {
         w.transform->SetPosition({1, 1, 0});
       },
       true},
      {"parent moved",
       [](Engine&, O& w, O&, O&) {
         // The wall's own local position stays as it was and only its place in the world changes,
         // which is why the wall hangs under a holder in this scene.
         w.transform->GetParent()->SetPosition({0, 0, 3});
       },
       true},
      {"resized",
       [](Engine&, O& w, O&, O&) {
         w.GetComponent<BoxCollider>()->size = {1, 2, 9};
       },
       true},
      {"layer", [](Engine&, O& w, O&, O&) { w.layer = test_layers::Ground; }, true},
      {"trigger", [](Engine&, O& w, O&, O&) { w.GetComponent<BoxCollider>()->isTrigger = true; }, true},
      {"body part", [](Engine&, O& w, O&, O&) { w.AddComponent<RigidBody>()->isKinematic = true; }, true},
      {"agent part", [](Engine&, O& w, O&, O&) { w.AddComponent<NavMeshAgent>(); }, true},
      {"disabled", [](Engine&, O& w, O&, O&) { w.GetComponent<BoxCollider>()->SetEnabled(false); }, true},
      {"hidden", [](Engine&, O& w, O&, O&) { w.SetActive(false); }, true},
      {"destroyed", [](Engine& e, O& w, O&, O&) { e.Destroy(&w); }, true},
      {"layer never carves",
       [](Engine& e, O&, O&, O&) { e.layers.navigationIgnored |= 1u << test_layers::Default; }, true},
      {"source flipped", [](Engine&, O&, O& d, O&) { d.GetComponent<NavMeshSource>()->walkable = false; },
       true},
      {"source box",
       [](Engine&, O&, O& d, O&) {
         d.GetComponent<NavMeshSource>()->size = {6, 1, 6};
       },
       true},
      {"source centre",
       [](Engine&, O&, O& d, O&) {
         // Neither the object nor the size of its box moves here, only the box within the object,
         // so a check of transform and size alone would miss it.
         d.GetComponent<NavMeshSource>()->center = {2, 0, 0};
       },
       true},
      // The gate's source reads its kinematic box; without it, the source's own box.
      {"source's collider disabled",
       [](Engine&, O&, O&, O& g) { g.GetComponent<BoxCollider>()->SetEnabled(false); }, true},
  };
  // There is no fixture here to restore the log. The checks below are EXPECTs, which do not leave
  // the test early, so the unmuting at its end is reached.
  Log::SetMuted(true);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new engine per case keeps an edit, such as the changed layer mask or the destroyed wall,
    // from reaching the next one.
    Engine e;
    test_layers::Name(e);
    NavigationSystem::Of(e);
    GameObject *wall = nullptr, *deck = nullptr, *gate = nullptr;
    e.LoadSceneBuiltBy("Arena", [&](Engine& s) {
      BoxObject(s, "Floor", test_layers::Ground, {0, -0.5f, 0}, {60, 1, 60});
      GameObject* holder = s.CreateObject("Holder");
      wall = BoxObject(s, "Wall", test_layers::Default, {0, 1, 0}, {1, 2, 20});
      wall->transform->SetParent(holder->transform);
      deck = s.CreateObject("Deck");  // a raised floor from a source box alone
      deck->transform->SetPosition({15, 0.2f, 15});
      auto* source = deck->AddComponent<NavMeshSource>();
      source->walkable = true;
      source->size = {4, 0.4f, 4};
      gate = BoxObject(s, "Gate", test_layers::Default, {-15, 1, -15}, {4, 2, 1});
      gate->AddComponent<RigidBody>()->isKinematic = true;
      // The box of this source is 1 wide and the collider's 4, so switching the collider off
      // changes the shape that the gate adds to the mesh.
      gate->AddComponent<NavMeshSource>()->size = {1, 2, 1};
    });
    NavMesh& mesh = NavigationSystem::Of(e).Mesh();
    // Three quiet frames let the mesh settle, so that a later change of version is due to the
    // edit.
    for (int i = 0; i < 3; ++i) e.Step();
    const uint32_t built = mesh.Version();
    k.edit(e, *wall, *deck, *gate);
    e.Step();
    EXPECT_EQ(mesh.Version() != built, k.rebuilt);
    if (!k.rebuilt) continue;
    // The rebuilt mesh is what a fresh look at the scene gives: nothing more to pick up.
    const uint32_t rebuilt = mesh.Version();
    // A stored list that still differed from the scene after the rebuild would trigger another one
    // here, perhaps held back by the rate limit; 30 frames leave time for it to show.
    for (int i = 0; i < 30; ++i) e.Step();
    EXPECT_EQ(mesh.Version(), rebuilt);
  }
  Log::SetMuted(false);
}

}  // namespace

// Every edit that changes what a source adds to the mesh is seen as a change; nothing else is.
TEST(NavSources, EveryKindOfEditToASourceCountsAsAChange) {
  struct Case {
    const char* name;
    std::function<void(GameObject& wall, GameObject& deck)> edit;
    bool changed;
  };
  const std::vector<Case> cases = {
      {"nothing", [](GameObject&, GameObject&) {}, false},
      {"moved",
       [](GameObject& w, GameObject&) {
         w.transform->SetPosition({1, 1, 0});
       },
       true},
      {"resized",
       [](GameObject& w, GameObject&) {
         w.GetComponent<BoxCollider>()->size = {1, 2, 9};
       },
       true},
      {"centre",
       [](GameObject& w, GameObject&) {
         w.GetComponent<BoxCollider>()->center = {0, 1, 0};
       },
       true},
      {"layer", [](GameObject& w, GameObject&) { w.layer = test_layers::Ground; }, true},
      {"trigger", [](GameObject& w, GameObject&) { w.GetComponent<BoxCollider>()->isTrigger = true; }, true},
      {"body part", [](GameObject& w, GameObject&) { w.AddComponent<RigidBody>(); }, true},
      {"disabled", [](GameObject& w, GameObject&) { w.GetComponent<BoxCollider>()->SetEnabled(false); },
       true},
      {"hidden", [](GameObject& w, GameObject&) { w.SetActive(false); }, true},
      {"source flipped",
       [](GameObject&, GameObject& d) { d.GetComponent<NavMeshSource>()->walkable = false; }, true},
      {"source box",
       [](GameObject&, GameObject& d) {
         d.GetComponent<NavMeshSource>()->size = {2, 1, 2};
       },
       true},
      {"source moved",
       [](GameObject&, GameObject& d) {
         d.transform->SetPosition({5, 0, 0});
       },
       true},
  };
  for (const Case& k : cases) {
    Engine e;
    test_layers::Name(e);
    GameObject* wall = BoxObject(e, "Wall", test_layers::Default, {0, 1, 0}, {1, 2, 20});
    GameObject* deck = e.CreateObject("Deck");  // a source box without a collider
    deck->AddComponent<NavMeshSource>()->walkable = true;
    const std::vector<NavSourceEntry> sources = NavSourceCollector::Collect(e, nullptr);
    // One entry comes from the wall's collider and one from the deck's source. Were either
    // missing, edits to it could not be noticed and the cases would mean nothing, so the test
    // stops here.
    ASSERT_EQ(sources.size(), 2u);
    k.edit(*wall, *deck);
    // `sources` was collected before the edit and is not refreshed, so it is the old state that
    // the scene is compared with.
    EXPECT_EQ(NavSourceCollector::AnyChanged(sources), k.changed) << k.name;
  }
}
