// The physics parts inside the engine: notifications on both objects, transform sync, state
// switches through the public fields, removal on disable and destroy, scene files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collision.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "support/TestLayers.h"

namespace {

/// Writes down every notification its object receives, as "T:<other>" or "C:<other>".
class Recorder : public Component {
  BY_COMPONENT("Recorder")

 public:
  std::vector<std::string> log;
  std::vector<Collision> collisions;
  // Optional hook run inside OnTriggerEnter, so that a test can change the scene while
  // notifications are still being handed out. It stays empty unless a test sets it.
  std::function<void(Collider&)> onTrigger;
  void OnTriggerEnter(Collider& other) override {
    // Entries hold the name and not the object, so two objects with the same name cannot be told
    // apart in the log. The entry is written before the hook runs and is there whatever the hook
    // destroys.
    log.push_back("T:" + other.gameObject->name);
    if (onTrigger) onTrigger(other);
  }
  void OnCollisionEnter(const Collision& c) override {
    log.push_back("C:" + c.gameObject->name);
    // A copy is kept so that tests can read the normal, collider and body after the step. The
    // pointers in it are good only as long as the other object lives.
    collisions.push_back(c);
  }
  // Matches the whole entry, prefix included: "T:Runner" does not count a "C:Runner".
  int Count(const std::string& entry) const {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
  }
  // Describes no fields, so a scene file names this part by its type alone.
  static void Describe(TypeBuilder<Recorder>&) {}
};

/// Moves its object's mover the way the player's movement does: a horizontal step, then the
/// fall velocity itself as the displacement.
class Walker : public Component {
  BY_COMPONENT("Walker")

 public:
  Vector3 velocity;  // horizontal [units/s]
  // Units per step, not per second, because it goes into Move without a factor of dt. With a dt of
  // 0.02 it grows by about 0.196 each step, so falls are much faster than under plain gravity.
  float fall = 0;
  void FixedUpdate() override {
    // The object needs a CharacterMover, since the result is used without a null check.
    // MakeCharacter adds the mover before the Walker.
    auto* mover = GetComponent<CharacterMover>();
    const float dt = GetEngine().time.fixedDeltaTime;
    mover->Move(velocity * dt);
    // While the mover stands on something the fall is held near -2 instead of growing without end.
    // The next line takes it a little lower, to about -2.196 with a dt of 0.02, and the second
    // Move presses the mover onto the ground again. Walking off an edge therefore starts with a
    // drop of that size.
    if (mover->IsGrounded() && fall < 0) fall = -2;
    fall -= 9.81f * dt;
    mover->Move({0, fall, 0});
  }
};

// The box is 1 high and centred at -0.5, so its top is at y = 0 and it reaches 20 units from the
// origin along x and z. It has no RigidBody and no Recorder. Like the two makers below it takes
// the engine as an argument, so that tests can also fill engines of their own.
GameObject* MakeFloor(Engine& e) {
  GameObject* o = e.CreateObject("Floor");
  o->layer = 3;
  o->transform->SetPosition({0, -0.5f, 0});
  o->AddComponent<BoxCollider>()->size = {40, 1, 40};
  return o;
}

// The position given is that of the feet: the mover's centre is one unit above it, so y = 0 stands
// on the floor. With the default velocity the Walker still applies its fall each step, which keeps
// the character on the ground.
GameObject* MakeCharacter(Engine& e, const std::string& name, Vector3 at, Vector3 velocity = {}) {
  GameObject* o = e.CreateObject(name);
  o->layer = 6;
  o->transform->SetPosition(at);
  o->AddComponent<CharacterMover>()->center = {0, 1, 0};
  o->AddComponent<Walker>()->velocity = velocity;
  o->AddComponent<Recorder>();
  return o;
}

// A resting brick is a kinematic trigger, a loose one a dynamic solid; the one flag sets both
// fields together. The box is 0.3 high, so a centre at y = 0.15 puts it exactly on the floor.
GameObject* MakeBrick(Engine& e, const std::string& name, Vector3 at, bool resting = true,
                      Transform* parent = nullptr) {
  GameObject* o = e.CreateObject(name, parent);
  o->layer = 7;
  o->transform->SetPosition(at);
  o->AddComponent<RigidBody>()->isKinematic = resting;
  auto* box = o->AddComponent<BoxCollider>();
  box->size = {0.6f, 0.3f, 0.3f};
  box->isTrigger = resting;
  o->AddComponent<Recorder>();
  return o;
}

class PhysicsParts : public testing::Test {
 protected:
  // The layers get their names before a test body runs, because masks and scene files look layers
  // up by name.
  PhysicsParts() { test_layers::Name(engine); }
  GameObject* Floor() { return MakeFloor(engine); }
  GameObject* Character(const std::string& name, Vector3 at, Vector3 velocity = {}) {
    return MakeCharacter(engine, name, at, velocity);
  }
  GameObject* Brick(const std::string& name, Vector3 at, bool resting = true, Transform* parent = nullptr) {
    return MakeBrick(engine, name, at, resting, parent);
  }
  // The object must carry a Recorder, as the pointer is dereferenced unchecked. Characters and
  // bricks from the makers have one, the floor does not.
  static Recorder& Log(GameObject* o) { return *o->GetComponent<Recorder>(); }

  Engine engine;
};

TEST_F(PhysicsParts, TriggerEntriesReachBothObjectsOncePerEntry) {
  struct Case {
    const char* name;
    bool staticVolume;  // a build-site volume (no RigidBody) rather than a resting brick
  };
  for (const Case c : {Case{"resting brick", false}, Case{"static volume", true}}) {
    SCOPED_TRACE(c.name);
    // Each case gets its own engine, so objects and log entries of the first cannot leak into the
    // second.
    Engine e;
    MakeFloor(e);
    GameObject* volume = nullptr;
    if (c.staticVolume) {
      volume = e.CreateObject("Volume");
      volume->transform->SetPosition({3, 1, 0});
      auto* box = volume->AddComponent<BoxCollider>();
      // Centred at (3, 1, 0), this covers x from 2.5 to 3.5 and stands on the floor, right across
      // the runner's path.
      box->size = {1, 2, 4};
      box->isTrigger = true;
      volume->AddComponent<Recorder>();
    } else {
      volume = MakeBrick(e, "Volume", {3, 0.15f, 0});
    }
    GameObject* runner = MakeCharacter(e, "Runner", {0, 0, 0}, {5, 0, 0});
    // 1.5 s at 5 units/s is about 7.5 units, which ends well beyond the volume at x = 3, so the
    // runner has gone in and come out again.
    e.Simulate(1.5f);  // runs through it
    EXPECT_GT(runner->transform->GetPosition().x, 6);
    // The whole log is compared, so the volume must have heard of nothing but the runner. The
    // runner's own log is only counted, as it also touches the floor and may hold other entries.
    EXPECT_EQ(Log(volume).log, std::vector<std::string>{"T:Runner"});
    EXPECT_EQ(Log(runner).Count("T:Volume"), 1);
    // Back through it again: a second entry.
    runner->GetComponent<Walker>()->velocity = {-5, 0, 0};
    // The same time at the opposite velocity leads back through x = 3 to about the start.
    e.Simulate(1.5f);
    EXPECT_EQ(Log(volume).Count("T:Runner"), 2);
    EXPECT_EQ(Log(runner).Count("T:Volume"), 2);
  }
}

TEST_F(PhysicsParts, CharactersBumpingEachReceiveOneCollisionFacingTheOther) {
  Floor();
  GameObject* a = Character("A", {-3, 0, 0}, {4, 0, 0});
  GameObject* b = Character("B", {3, 0, 0}, {-4, 0, 0});
  // They start 6 units apart and close at 8 units/s, so they meet within 0.75 s and then push
  // against each other for more than a second. The counts of 1 show that the lasting contact is
  // not reported again.
  engine.Simulate(2);
  EXPECT_EQ(Log(a).Count("C:B"), 1);
  EXPECT_EQ(Log(b).Count("C:A"), 1);
  ASSERT_FALSE(Log(a).collisions.empty());
  // A may have collided with the floor as well, so the entry about B is searched for and not taken
  // by position.
  const Collision* toB = nullptr;
  for (const Collision& c : Log(a).collisions)
    if (c.gameObject == b) toB = &c;
  ASSERT_NE(toB, nullptr);
  // The normal in a notification points from the other object to the receiver. A is on the
  // negative side of B, hence an x close to -1.
  EXPECT_LT(toB->normal.x, -0.9f) << "points from B towards A";
  EXPECT_EQ(toB->collider, b->GetComponent<CharacterMover>());
  // B has a mover but no RigidBody, so the collision carries a null body.
  EXPECT_EQ(toB->rigidbody, nullptr);
  EXPECT_GE(b->transform->GetPosition().x - a->transform->GetPosition().x, 0.98f) << "never overlap";
}

TEST_F(PhysicsParts, RestingBrickMadeLooseFallsOnACharacterAndBothHearOfIt) {
  Floor();
  GameObject* character = Character("Character", {0, 0, 0});
  GameObject* brick = Brick("Brick", {0, 2.5f, 0});
  engine.Simulate(0.2f);
  // A kinematic body ignores gravity, so the brick hangs in the air where it was put.
  EXPECT_NEAR(brick->transform->GetPosition().y, 2.5f, 1e-5f);
  // What dropping a brick does: kinematic off, solid collider, in one go.
  brick->GetComponent<RigidBody>()->isKinematic = false;
  // Both fields change between two Simulate calls, so no step sees a loose brick that is still a
  // trigger.
  brick->GetComponent<BoxCollider>()->isTrigger = false;
  engine.Simulate(1.0f);
  EXPECT_LT(brick->transform->GetPosition().y, 2.3f) << "the object follows its falling body";
  EXPECT_EQ(Log(brick).Count("C:Character"), 1);
  EXPECT_EQ(Log(character).Count("C:Brick"), 1);
  for (const Collision& c : Log(brick).collisions) {
    // The brick can also hit the floor, so the check on the normal is limited to the character. It
    // points from the character up to the brick, so its y is positive.
    if (c.gameObject == character) {
      EXPECT_GT(c.normal.y, 0.3f) << "the character is below";
    }
  }
  // Settled loose bricks read a small squared speed, and can be made resting again.
  engine.Simulate(3.0f);
  auto* rb = brick->GetComponent<RigidBody>();
  // This is a squared speed: 0.1 stands for about 0.32 units/s.
  EXPECT_LE(rb->SqrSpeed(), 0.1f);
  rb->isKinematic = true;
  brick->GetComponent<BoxCollider>()->isTrigger = true;
  // Lets the two edits take effect before the position is noted. After that the comparison can be
  // exact, since a kinematic body nobody moves keeps its position to the last bit.
  engine.Simulate(0.1f);
  const Vector3 rest = brick->transform->GetPosition();
  engine.Simulate(1.0f);
  EXPECT_EQ(brick->transform->GetPosition(), rest);
}

TEST_F(PhysicsParts, CarriedBrickFollowsItsParentIntoATriggerVolume) {
  Floor();
  GameObject* character = Character("Character", {0, 0, 0}, {4, 0, 0});
  GameObject* carried = Brick("Carried", {0, 2.6f, 0}, true, character->transform);  // above the head
  GameObject* zone = engine.CreateObject("Zone");
  zone->transform->SetPosition({5, 1, 0});
  auto* box = zone->AddComponent<BoxCollider>();
  box->size = {2, 2, 2};
  box->isTrigger = true;
  zone->AddComponent<Recorder>();
  GameObject* solid = engine.CreateObject("Solid");  // a small kinematic ball in the carried brick's path
  // The ball has the same height as the brick's centre. The brick is 0.3 half wide and the ball's
  // radius 0.1, so they meet when the character has walked to about x = 2.6.
  solid->transform->SetPosition({3, 2.6f, 0});
  solid->AddComponent<RigidBody>()->isKinematic = true;
  solid->AddComponent<SphereCollider>()->radius = 0.1f;
  solid->AddComponent<Recorder>();
  engine.Simulate(2.0f);
  // The brick has no motion of its own; it keeps its offset to the parent, which was zero along x.
  EXPECT_NEAR(carried->transform->GetPosition().x, character->transform->GetPosition().x, 1e-4f);
  EXPECT_EQ(Log(zone).Count("T:Character"), 1);
  EXPECT_EQ(Log(zone).Count("T:Carried"), 0) << "two triggers never meet";
  EXPECT_EQ(Log(carried).Count("T:Solid"), 1) << "a moving kinematic trigger meets a kinematic solid";
}

TEST_F(PhysicsParts, DestroyingOrDisablingRemovesFromTheWorldAtOnce) {
  Floor();
  GameObject* a = Brick("A", {0, 0.15f, 0});
  GameObject* b = Brick("B", {5, 0.15f, 0});
  engine.Simulate(0.1f);
  // Asks the world directly, with no step in between, about layer 7 alone, so that the floor under
  // the brick is not counted.
  auto found = [&](Vector3 at) { return Physics::OverlapSphere(engine, at, 0.1f, LayerMask::Of(7)).size(); };
  ASSERT_EQ(found({0, 0.15f, 0}), 1u);
  // Unlike field edits, which wait for the next step, switching a collider or object on or off
  // must show in the very next query.
  a->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(found({0, 0.15f, 0}), 0u);
  a->GetComponent<BoxCollider>()->SetEnabled(true);
  EXPECT_EQ(found({0, 0.15f, 0}), 1u);
  b->SetActive(false);
  EXPECT_EQ(found({5, 0.15f, 0}), 0u);
  // Switched on again first, so that the destroy below has a body in the world to remove and not
  // one that is already out.
  b->SetActive(true);
  engine.DestroyImmediate(b);
  EXPECT_EQ(found({5, 0.15f, 0}), 0u);
  // A last step with the body gone: the world must run on without touching the destroyed object.
  engine.Simulate(0.1f);
}

TEST_F(PhysicsParts, NoNotificationReachesAnObjectDestroyedByAnEarlierHandler) {
  Floor();
  // Two bricks in the path; the first one's handler destroys the second before it is told.
  GameObject* first = Brick("First", {2, 0.15f, 0});
  // It stands at the same x as First and overlaps it in z, so the runner reaches both at nearly
  // the same moment. The test relies on First being told before Second.
  GameObject* second = Brick("Second", {2, 0.15f, 0.2f});
  GameObject* runner = Character("Runner", {0, 0, 0}, {5, 0, 0});
  // The Ref turns empty once its object is destroyed, so the handler can ask whether Second still
  // exists, and the test can check it after the step without touching a dead pointer.
  Ref<GameObject> secondRef(second);
  Log(first).onTrigger = [&](Collider&) {
    if (GameObject* s = secondRef.Get()) engine.DestroyImmediate(s);
  };
  engine.Simulate(1.0f);
  EXPECT_EQ(Log(first).Count("T:Runner"), 1);
  EXPECT_FALSE(secondRef);
  // The pair is dropped for both sides: the runner must not hear of the destroyed brick either.
  EXPECT_EQ(Log(runner).Count("T:Second"), 0);
}

TEST_F(PhysicsParts, ExplosionRightAfterMakingBlocksLoosePushesThemOut) {
  Floor();
  GameObject* site = engine.CreateObject("Site");
  std::vector<GameObject*> blocks;
  // The blocks are 0.6 wide but only 0.3 apart, so neighbours overlap. As kinematic triggers they
  // rest like that undisturbed. All lie at z = 0.5, to one side of the site, so the push drives
  // them towards positive z.
  for (int i = 0; i < 6; ++i)
    blocks.push_back(Brick("Block", {-0.75f + 0.3f * i, 0.15f, 0.5f}, true, site->transform));
  GameObject* far = Brick("Far", {15, 0.15f, 0}, false);
  // Far is loose from the start and needs this time to settle, because its position is later
  // compared exactly.
  engine.Simulate(3.0f);
  const Vector3 farRest = far->transform->GetPosition();
  for (GameObject* b : blocks) {
    b->GetComponent<RigidBody>()->isKinematic = false;
    b->GetComponent<BoxCollider>()->isTrigger = false;
    // No step has run since the two edits above, so the force must act on a body whose switch from
    // kinematic the world has not yet seen in a step.
    b->GetComponent<RigidBody>()->AddExplosionForce(500, site->transform->GetPosition(), 50);
  }
  // Far is 15 units away and the radius is 10, so it must not move at all.
  far->GetComponent<RigidBody>()->AddExplosionForce(500, site->transform->GetPosition(), 10);  // out of reach
  engine.Simulate(0.5f);
  for (GameObject* b : blocks) EXPECT_GT(b->transform->GetPosition().z, 1.5f);
  EXPECT_EQ(far->transform->GetPosition(), farRest);
}

TEST_F(PhysicsParts, FieldEditsApplyAtTheNextStep) {
  Floor();
  GameObject* box = engine.CreateObject("Box");
  box->transform->SetPosition({0, 3, 0});
  auto* rb = box->AddComponent<RigidBody>();
  rb->useGravity = false;
  auto* col = box->AddComponent<BoxCollider>();
  engine.Simulate(0.5f);
  EXPECT_NEAR(box->transform->GetPosition().y, 3, 1e-5f) << "no gravity";
  rb->useGravity = true;
  // From y = 3 to its rest at 0.5 the box falls 2.5 units, which takes about 0.71 s; the remainder
  // lets it settle.
  engine.Simulate(1.5f);
  EXPECT_NEAR(box->transform->GetPosition().y, 0.5f, 0.02f) << "fell and rests on the floor";
  // With a height of 3 the half height becomes 1.5 while the centre is still at 0.5, so the box is
  // suddenly 1 unit deep in the floor and the steps have to lift it to y = 1.5. The scale below
  // leaves y at 1 and so has no part in this.
  col->size = {1, 3, 1};
  box->transform->SetLocalScale({2, 1, 2});
  engine.Simulate(1.0f);
  EXPECT_NEAR(box->transform->GetPosition().y, 1.5f, 0.05f) << "the taller shape stands on the floor";
  // At the old half width of 0.5 the probe at x = 0.9 would miss; scaled by 2 the box reaches x =
  // 1.
  EXPECT_EQ(Physics::OverlapSphere(engine, {0.9f, 1.5f, 0}, 0.05f).size(), 1u) << "the scale widened it";
}

// Resting colliders are not looked at before a step unless an edit marked them; every kind of
// edit must still reach the world at the next step.
TEST_F(PhysicsParts, EditsToLongRestingCollidersApplyAtTheNextStep) {
  struct Case {
    const char* name;
    std::function<Collider*(GameObject&)> make;
    std::function<void(GameObject&, Collider&)> edit;
    // A point where the edit flips the answer: the collider is found there before the edit and not
    // after, or the other way round.
    Vector3 probe;
    uint32_t mask = LayerMask::Everything;
    bool includeTriggers = true;
    // True for edits that take the collider away from the probe, false for edits that bring it
    // there. The state after the edit is checked as the opposite.
    bool foundBefore = false;
  };
  auto box = [](GameObject& o) -> Collider* { return o.AddComponent<BoxCollider>(); };
  auto kinematicBox = [](GameObject& o) -> Collider* {
    o.AddComponent<RigidBody>()->isKinematic = true;
    return o.AddComponent<BoxCollider>();
  };
  auto capsule = [](GameObject& o) -> Collider* {
    auto* c = o.AddComponent<CapsuleCollider>();
    // Upright, a height of 3 reaches 1.5 up and down. The direction case lays it along x to reach
    // the probe at x = 1.2; the height case shrinks it to 1, so that it no longer reaches y = 1.2.
    c->height = 3;
    return c;
  };
  // The mask and the trigger flag belong to the case too. The layer case searches layer 7 alone,
  // so the box appears once it moves there; the trigger case leaves triggers out, so the box
  // vanishes without moving.
  const std::vector<Case> cases = {
      {"box size",
       kinematicBox,
       [](GameObject&, Collider& c) {
         // Half the width goes from 0.5 to 1.5, past the probe at 1.2. The cast holds because
         // kinematicBox makes a BoxCollider.
         static_cast<BoxCollider&>(c).size = {3, 1, 1};
       },
       {1.2f, 0, 0}},
      {"box center",
       box,
       [](GameObject&, Collider& c) {
         c.center = {2, 0, 0};
       },
       {2, 0, 0}},
      {"sphere radius",
       [](GameObject& o) -> Collider* { return o.AddComponent<SphereCollider>(); },
       [](GameObject&, Collider& c) { static_cast<SphereCollider&>(c).radius = 1.5f; },
       {1.2f, 0, 0}},
      {"capsule direction",
       capsule,
       [](GameObject&, Collider& c) { static_cast<CapsuleCollider&>(c).direction = 0; },
       {1.2f, 0, 0}},
      {"capsule height",
       capsule,
       [](GameObject&, Collider& c) { static_cast<CapsuleCollider&>(c).height = 1; },
       {0, 1.2f, 0},
       LayerMask::Everything,
       true,
       true},
      {"trigger",
       kinematicBox,
       [](GameObject&, Collider& c) { c.isTrigger = true; },
       {0, 0, 0},
       LayerMask::Everything,
       false,
       true},
      {"layer", box, [](GameObject& o, Collider&) { o.layer = 7; }, {0, 0, 0}, 1u << 7},
      {"parent moved",
       box,
       [](GameObject& o, Collider&) {
         // Nothing on the object itself changes here; the move has to reach the collider through
         // the parent.
         o.transform->GetParent()->SetPosition({2, 0, 0});
       },
       {2, 0, 0}},
      {"made loose",
       kinematicBox,
       [](GameObject& o, Collider&) { o.GetComponent<RigidBody>()->isKinematic = false; },
       {0, 0.45f, 0},
       LayerMask::Everything,
       true,
       true},
      {"body part added",
       box,
       [](GameObject& o, Collider&) { o.AddComponent<RigidBody>(); },
       {0, 0.45f, 0},
       LayerMask::Everything,
       true,
       true},
  };
  for (const Case& k : cases) {
    Engine e;
    GameObject* parent = e.CreateObject("Parent");
    GameObject* o = e.CreateObject("Resting", parent->transform);
    Collider* c = k.make(*o);
    // Gives the collider time at rest, so that the edit meets one that is no longer looked at by
    // itself.
    e.Simulate(0.3f);
    // Checking the state before the edit as well makes sure that the probe really depends on the
    // edit.
    EXPECT_EQ(!Physics::OverlapSphere(e, k.probe, 0.05f, k.mask, k.includeTriggers).empty(), k.foundBefore)
        << k.name;
    k.edit(*o, *c);
    // In 0.3 s a free body falls about 0.44 units. The top of the box sinks from 0.5 to about
    // 0.06, clear of the probe sphere, whose lowest point is 0.4.
    e.Simulate(0.3f);  // long enough for a loose brick to fall past the probe
    EXPECT_EQ(!Physics::OverlapSphere(e, k.probe, 0.05f, k.mask, k.includeTriggers).empty(), !k.foundBefore)
        << k.name;
  }
}

// A carried collider follows whichever object carries it now, however deep below, and no longer
// the one it left.
TEST_F(PhysicsParts, CollidersFollowTheirCurrentCarrierOnly) {
  GameObject* oldCarrier = engine.CreateObject("Old");
  GameObject* carrier = engine.CreateObject("Carrier");
  GameObject* stack = engine.CreateObject("Stack", carrier->transform);
  GameObject* brick = Brick("Brick", {0, 0, 0}, true, oldCarrier->transform);
  auto at = [&](Vector3 p) { return Physics::OverlapSphere(engine, p, 0.05f, LayerMask::Of(7)).size(); };
  engine.Simulate(0.1f);
  // The brick now hangs two levels below Carrier, so a move of Carrier has to pass through Stack
  // to reach it.
  brick->transform->SetParent(stack->transform);
  engine.Simulate(0.1f);
  // The two carriers move in opposite directions in the same step, so the place where the brick is
  // found tells which one it follows.
  oldCarrier->transform->SetPosition({-3, 0, 0});
  carrier->transform->SetPosition({3, 0, 0});
  engine.Simulate(0.1f);
  EXPECT_EQ(at({3, 0, 0}), 1u);
  EXPECT_EQ(at({0, 0, 0}), 0u);
  stack->transform->SetParent(nullptr);  // the stack and its brick stay where they are
  carrier->transform->SetPosition({6, 0, 0});
  // The brick is 0.15 half deep, and ten times that is 1.5, which takes in the probe at z = 1.2.
  // Unscaled it would miss.
  stack->transform->SetLocalScale({1, 1, 10});  // a scale up the chain reshapes the brick
  engine.Simulate(0.1f);
  EXPECT_EQ(at({3, 0, 1.2f}), 1u);
  EXPECT_EQ(at({6, 0, 0}), 0u);
}

TEST_F(PhysicsParts, OverlapSphereReturnsCollidersOfTheMaskedLayers) {
  GameObject* floor = Floor();
  GameObject* brick = Brick("Brick", {0, 0.15f, 0});
  GameObject* character = Character("Character", {0.3f, 0, 0});
  engine.Simulate(0.1f);
  const auto ground =
      Physics::OverlapSphere(engine, {0, 0, 0}, 0.4f, LayerMask::GetMask(engine, {"Ground"}), false);
  ASSERT_EQ(ground.size(), 1u);
  EXPECT_EQ(ground[0]->gameObject, floor);
  // Without a mask or flag the query covers all three layers and also triggers, which the resting
  // brick is. The checks below expect the results in the order the objects were made.
  const auto all = Physics::OverlapSphere(engine, {0, 0, 0}, 0.4f);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1]->gameObject, brick);
  EXPECT_EQ(all[2]->gameObject, character);
  EXPECT_FALSE(Physics::CheckSphere(engine, {0, 0, 0}, 0.4f, LayerMask::GetMask(engine, {"Obstacle"})));
}

TEST_F(PhysicsParts, MeshColliderFloorCarriesACharacter) {
  GameObject* ground = engine.CreateObject("Ground");
  ground->transform->SetLocalScale({4, 1, 4});  // the 10 x 10 plane becomes 40 x 40
  ground->AddComponent<MeshCollider>()->mesh = "plane";
  // Starts 2 units up and must land first. At 2 units/s it is at about x = 17 after one second and
  // would cross the edge at x = 20 after 2.5 s, so the first checks see it on the plane and the
  // last one beyond it.
  GameObject* c = Character("C", {15, 2, 15}, {2, 0, 0});
  engine.Simulate(1.0f);
  EXPECT_NEAR(c->transform->GetPosition().y, 0, 0.01f);
  EXPECT_TRUE(c->GetComponent<CharacterMover>()->IsGrounded());
  engine.Simulate(3.0f);
  EXPECT_LT(c->transform->GetPosition().y, -1) << "walked off the 20-unit edge and fell";
}

TEST_F(PhysicsParts, SettingTheTransformTeleportsAMover) {
  Floor();
  GameObject* c = Character("C", {0, 0, 0});
  engine.Simulate(0.2f);
  // The mover must take up this position at the next step and not write its own old one back over
  // it.
  c->transform->SetPosition({5, 0, 5});
  engine.Simulate(0.2f);
  EXPECT_NEAR(c->transform->GetPosition().x, 5, 1e-4f);
  EXPECT_NEAR(c->transform->GetPosition().z, 5, 1e-4f);
  c->GetComponent<CharacterMover>()->SetEnabled(false);
  // Set up before the call, so that the message Move writes is caught. A disabled mover reports no
  // contact flags and logs instead of moving.
  LogCapture log;
  EXPECT_EQ(c->GetComponent<CharacterMover>()->Move({1, 0, 0}), CollisionFlags::None);
  EXPECT_TRUE(log.Contains("disabled or inactive"));
}

class PhysicsSceneFiles : public PhysicsParts {
 protected:
  // The loader finds parts by type name, so they must be registered before a scene is loaded. The
  // registry is global and SetUp runs for each test, so the same types are registered repeatedly
  // in one process.
  void SetUp() override {
    RegisterPhysicsComponents(ComponentRegistry::Global());
    ComponentRegistry::Global().Register<Recorder>();
  }
  std::string Write(const std::string& text) {
    const std::string path = testing::TempDir() + "/physics.scene.json";
    // The stream is a temporary that closes at the end of this statement, so the text is complete
    // on disk before the path is returned. Each call overwrites the same file.
    std::ofstream(path) << text;
    return path;
  }
};

TEST_F(PhysicsSceneFiles, LoadsPartsAndLayerSettings) {
  const char* scene = R"({
    "name": "Arena",
    "settings": {"physics": {"ignoreLayerCollisions": [["BrickBuild", "Ground"]]}},
    "objects": [
      {"name": "Floor", "layer": "Ground", "position": [0, -0.5, 0],
       "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
      {"name": "Falls", "layer": "BrickBuild", "position": [0, 1, 0],
       "components": [{"type": "RigidBody", "mass": 2}, {"type": "SphereCollider", "radius": 0.25}]},
      {"name": "Rests", "layer": "Brick", "position": [3, 1, 0],
       "components": [{"type": "RigidBody"}, {"type": "CapsuleCollider", "radius": 0.2, "height": 1, "direction": 2}]},
      {"name": "Player", "layer": "Character", "position": [-3, 0, 0],
       "components": [{"type": "CharacterMover", "center": [0, 1, 0], "radius": 0.4, "stepOffset": 0.25},
                      {"type": "Recorder"}]}
    ]})";
  engine.LoadSceneFile(Write(scene));
  engine.Simulate(1.0f);
  // One second of free fall from y = 1 ends near -3.9; a floor that stopped the ball would hold it
  // above 0.
  EXPECT_LT(engine.FindByName("Falls")->transform->GetPosition().y, -1) << "its layer ignores the ground";
  // Direction 2 lays the capsule along z, so it rests on its side at its radius, 0.2. Upright it
  // would stand at half its height, 0.5.
  EXPECT_NEAR(engine.FindByName("Rests")->transform->GetPosition().y, 0.2f, 0.02f);
  EXPECT_EQ(engine.FindByName("Falls")->GetComponent<RigidBody>()->mass, 2);
  EXPECT_EQ(engine.FindByName("Player")->GetComponent<CharacterMover>()->stepOffset, 0.25f);
  // The layers are asked for in the opposite order to the scene file, so this also checks that the
  // setting holds for the pair both ways.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(engine, LayerMask::NameToLayer(engine, "Ground"),
                                               LayerMask::NameToLayer(engine, "BrickBuild")));
}

TEST_F(PhysicsSceneFiles, DegenerateShapesAreLoggedOnceAndTakenWhenFixed) {
  LogCapture log;
  engine.LoadSceneFile(Write(R"({"objects": [
      {"name": "Flat", "components": [{"type": "BoxCollider", "size": [1, 0, 1]}]},
      {"name": "Ball", "position": [5, 0, 0], "components": [{"type": "SphereCollider", "radius": 0.5}]}]})"));
  auto* flat = engine.FindByName("Flat")->GetComponent<BoxCollider>();
  auto* ball = engine.FindByName("Ball")->GetComponent<SphereCollider>();
  // Checked before a single step, so the fault must be found and logged while the scene loads.
  EXPECT_EQ(log.Count(LogLevel::Error,
                      "Physics: body of \"Flat\" not created: box size must be positive and finite"),
            1);
  EXPECT_EQ(flat->GetBodyId(), kNoBody);
  ball->radius = -1;  // a body that exists keeps its last good shape
  engine.Simulate(0.2f);
  // One line is for Flat at load and one for Ball at its bad radius.
  EXPECT_EQ(log.Lines().size(), 2u) << "each fault is logged once, not every step";
  EXPECT_TRUE(log.Contains("shape of \"Ball\" not changed"));
  // The ball at x = 5 still has its old radius of 0.5 and reaches 5.5, so the probe at 5.4 finds
  // it.
  EXPECT_EQ(Physics::OverlapSphere(engine, {5.4f, 0, 0}, 0.01f).size(), 1u);
  // The two repairs take different paths: Flat gets its first body, while Ball's existing body
  // gets a new shape. With a radius of 1 it reaches x = 6, so the probe at 5.9, outside the old
  // shape, finds it.
  flat->size = {1, 1, 1};
  ball->radius = 1;
  engine.Simulate(0.1f);
  EXPECT_NE(flat->GetBodyId(), kNoBody);
  EXPECT_EQ(Physics::OverlapSphere(engine, {5.9f, 0, 0}, 0.01f).size(), 1u);
}

}  // namespace
