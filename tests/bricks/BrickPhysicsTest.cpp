// The contact rules and the physics states driven by the real physics world: characters walk
// through trigger bricks, dropped bricks fall and settle or are caught.
#include <gtest/gtest.h>

#include <algorithm>

#include "BricksScene.h"
#include "game/GameLayers.h"
#include "game/bricks/StairsTrigger.h"
#include "game/characters/EnemyController.h"
#include "game/characters/PlayerController.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

using namespace bricks_test;

namespace {

/// Moves its character mover at a constant velocity every physics step.
class Walker : public Component {
  BY_COMPONENT("Walker")

 public:
  Vector3 velocity;  ///< [units/s]
  void FixedUpdate() override {
    if (auto* m = GetComponent<CharacterMover>()) m->Move(velocity * GetEngine().time.fixedDeltaTime);
  }
  static void Describe(TypeBuilder<Walker>&) {}
};

nlohmann::json PhysicsParts() {
  return nlohmann::json::array({{{"type", "RigidBody"}, {"isKinematic", true}},
                                {{"type", "BoxCollider"}, {"size", {1, 1, 1}}, {"isTrigger", true}}});
}

/// A bricks scene with a physics world, a floor at y = 0 and bricks shaped like the game's.
struct PhysicsScene : BricksScene {
  PhysicsScene() : BricksScene(7, PhysicsParts()) {
    RegisterPhysicsComponents(ComponentRegistry::Global());
    brickTemplate->root["scale"] = {0.5, 0.35, 1.0};
    e.AddSystem(std::make_unique<PhysicsWorld>());
  }
  void LoadWithFloor(Vector2 size, Vector3 fieldPosition) {
    Load(size, fieldPosition, [](Engine& en) {
      GameObject* floor = en.CreateObject("Floor");
      floor->transform->SetPosition({0, -0.5f, 0});
      floor->AddComponent<BoxCollider>()->size = {60, 1, 60};
    });
  }
  /// A character with an upright capsule standing on the floor at `at`.
  PlayerInventory* Walking(const CharacterSetup& setup, Vector3 velocity = {}) {
    PlayerInventory* inv = AddCharacter(setup);
    auto* mover = inv->gameObject->AddComponent<CharacterMover>();
    mover->center = {0, 1.0f, 0};
    inv->gameObject->AddComponent<Walker>()->velocity = velocity;
    return inv;
  }
  /// A standing opponent (its controller idle) that Fail knocks down, so it does not catch its
  /// own dropped bricks.
  PlayerInventory* Opponent(const CharacterSetup& setup) {
    PlayerInventory* inv = Walking(setup);
    inv->gameObject->AddComponent<EnemyController>()->SetEnabled(false);
    return inv;
  }
};

TEST(BrickPhysics, TemplateBricksStartResting) {
  Engine e;
  RegisterCoreComponents(ComponentRegistry::Global());
  RegisterPhysicsComponents(ComponentRegistry::Global());
  RegisterBricksComponents(ComponentRegistry::Global());
  e.assets.root = BRICKYARD_ASSETS_DIR;
  GameLayers::Apply(e);
  auto tpl = e.assets.LoadTemplate("templates/brick.tpl.json");
  GameObject* o = e.Instantiate(*tpl, {1, 2, 3}, tpl->Rotation());
  Brick* b = o->GetComponent<Brick>();
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->isBuild);
  EXPECT_EQ(o->GetComponent<MeshRenderer>()->mesh, "brick");
  EXPECT_EQ(b->brickRenderer.Get(), o->GetComponent<MeshRenderer>());
  ASSERT_EQ(b->trailRenderers.size(), 1u);
  EXPECT_EQ(b->trailRenderers[0].Get(), o->GetComponent<TrailRenderer>());
  EXPECT_TRUE(o->GetComponent<RigidBody>()->isKinematic);
  EXPECT_TRUE(o->GetComponent<BoxCollider>()->isTrigger);
  EXPECT_TRUE(b->IsResting());
  // Sized like a brick: the stack spacing leaves a small gap between bricks.
  Vector3 s = o->transform->GetLossyScale();
  EXPECT_LT(s.y, PlayerInventory::kBrickHeight);
  EXPECT_GT(s.y, 0.3f);
}

TEST(BrickPhysics, AWalkingCharacterTakesTheFieldBricksOfItsColourOnly) {
  PhysicsScene s;
  s.LoadWithFloor({9, 7}, {0, 0.175f, 0});
  // Walks along the column x = -4 (cells at z = -3, -1, 1), far from the next column at x = -2.
  PlayerInventory* red = s.Walking({"Red", kRed, 1, {-4, 0, -6}}, {0, 0, 3});
  std::vector<Brick*> column, mine;
  for (auto& cell : s.field->itemBricks)
    if (cell.pos.x == -4) {
      column.push_back(cell.brick.Get());
      if (cell.brick->Color() == kRed) mine.push_back(cell.brick.Get());
    }
  ASSERT_EQ(column.size(), 3u);
  s.e.Simulate(4.0f);
  ASSERT_NEAR(red->transform->GetPosition().z, 6, 0.2f);
  ASSERT_EQ(red->_bricks.size(), mine.size());
  for (size_t i = 0; i < mine.size(); ++i) EXPECT_EQ(red->_bricks[i].Get(), mine[i]);
  for (Brick* b : column) {
    bool taken = b->Color() == kRed;
    EXPECT_EQ(b->transform->GetParent() == s.field->transform, !taken);
    EXPECT_TRUE(b->IsResting());
  }
  EXPECT_EQ(s.FullCells(), 12 - static_cast<int>(mine.size()));
}

TEST(BrickPhysics, AKnockedDownCharacterWalksThroughItsBricks) {
  PhysicsScene s;
  s.LoadWithFloor({9, 7}, {0, 0.175f, 0});
  PlayerInventory* red = s.Walking({"Red", kRed, 1, {-4, 0, -6}}, {0, 0, 3});
  auto* pc = red->gameObject->AddComponent<PlayerController>();
  pc->SetEnabled(false);
  pc->isFail = true;
  s.e.Simulate(4.0f);
  EXPECT_TRUE(red->_bricks.empty());
  EXPECT_EQ(s.FullCells(), 12);
}

TEST(BrickPhysics, ACarriedBrickLeavesThePhysicsUntilItLeavesTheStack) {
  PhysicsScene s;
  s.LoadWithFloor({9, 7}, {30, 0.175f, 0});
  PlayerInventory* red = s.Opponent({"Red", kRed, 1, {0, 0, 0}});
  s.e.Step();
  for (int i = 0; i < 3; ++i) s.FieldBrick(kRed)->TriggerContact(*red->gameObject);
  ASSERT_EQ(red->_bricks.size(), 3u);
  auto bodyOf = [](Brick* b) { return b->GetComponent<Collider>()->GetBodyId(); };
  auto foundAt = [&s](Brick* b) {
    Physics::ColliderList found;
    Physics::OverlapSphere(s.e, b->transform->GetPosition(), 0.05f, found, LayerMask::Everything, true);
    return std::any_of(found.begin(), found.end(),
                       [b](Collider* c) { return c->gameObject == b->gameObject; });
  };
  s.e.Step();
  for (auto& b : red->_bricks) {
    EXPECT_EQ(bodyOf(b.Get()), kNoBody);
    EXPECT_FALSE(foundAt(b.Get()));
    EXPECT_TRUE(b->IsResting());
  }
  // Off the stack every way: the top one taken, the rest handed over at a build site.
  Ref<Brick> top(red->RemoveBrick());
  std::vector<Ref<Brick>> handed;
  red->HandOverBricks(handed);
  handed.push_back(top);
  s.e.Step();
  for (auto& b : handed) {
    EXPECT_NE(bodyOf(b.Get()), kNoBody);
    EXPECT_TRUE(foundAt(b.Get())) << "a trigger again where it is";
    EXPECT_TRUE(b->IsResting());
  }
}

TEST(BrickPhysics, DroppedBricksFallLooseAndSettleBackToResting) {
  PhysicsScene s;
  s.LoadWithFloor({9, 7}, {30, 0.175f, 0});
  PlayerInventory* red = s.Opponent({"Red", kRed, 1, {0, 0, 0}});
  s.e.Step();
  for (int i = 0; i < 3; ++i) s.FieldBrick(kRed)->TriggerContact(*red->gameObject);
  std::vector<Ref<Brick>> dropped = red->_bricks;
  red->Fail();
  for (auto& b : dropped) EXPECT_FALSE(b->IsResting());
  const float top = dropped[2]->transform->GetPosition().y;
  s.e.Simulate(0.4f);
  for (auto& b : dropped) EXPECT_FALSE(b->IsResting()) << "no check before 0.5 s";
  EXPECT_LT(dropped[2]->transform->GetPosition().y, top) << "falls under gravity";
  s.e.Simulate(4.0f);
  for (auto& b : dropped) {
    EXPECT_TRUE(b->IsResting());
    EXPECT_LT(b->transform->GetPosition().y, 1.0f) << "lies on the floor or on another brick";
    EXPECT_EQ(b->Color(), kGrey);
    EXPECT_EQ(b->trailRenderers[0]->startColor, kRed);
  }
}

TEST(BrickPhysics, AStillDroppedBrickRestsAtHalfASecond) {
  PhysicsScene s;
  s.LoadWithFloor({9, 7}, {30, 0.175f, 0});
  PlayerInventory* red = s.Opponent({"Red", kRed, 1, {0, 0, 0}});
  // The stack anchor lies on the floor clear of the body: the dropped brick does not move at all.
  red->_bricksTowerTransform->SetLocalPosition({0, 0.175f, -1.5f});
  s.e.Step();
  s.FieldBrick(kRed)->TriggerContact(*red->gameObject);
  Ref<Brick> dropped = red->_bricks[0];
  red->Fail();
  int frames = 0;
  while (!dropped->IsResting() && frames < 120) {
    s.e.Step();
    ++frames;
  }
  EXPECT_EQ(frames, 30) << "resting at the first check, in the frame the 0.5 s end";
}

// Dropped off the arena, a brick falls until the world's fall limit stops it, and rests there
// (with nothing under it, it would otherwise be kept awake and falling for ever).
TEST(BrickPhysics, ABrickDroppedOffTheArenaRestsBelowTheFallLimit) {
  PhysicsScene s;
  s.LoadWithFloor({9, 7}, {20, 0.175f, 0});
  PhysicsWorld::Of(s.e).SetFallLimit(-3);
  PlayerInventory* red = s.Opponent({"Red", kRed, 1, {0, 0, 0}});
  red->_bricksTowerTransform->SetLocalPosition({0, 0.5f, 40});  // beyond the floor's edge
  s.e.Step();
  s.FieldBrick(kRed)->TriggerContact(*red->gameObject);
  Ref<Brick> dropped = red->_bricks[0];
  red->Fail();
  s.e.Simulate(3.0f);
  ASSERT_TRUE(dropped);
  EXPECT_TRUE(dropped->IsResting());
  const float y = dropped->transform->GetPosition().y;
  EXPECT_LT(y, -3.0f);
  EXPECT_GT(y, -4.0f);
}

TEST(BrickPhysics, ADroppedBrickRestsOnlyOnWhatStays) {
  PhysicsScene s;
  s.LoadWithFloor({9, 7}, {30, 0.175f, 0});
  PlayerInventory* red = s.Opponent({"Red", kRed, 1, {0, 0, 0}});
  // The stack sits on top of the capsule: the dropped brick comes to rest on the fallen body.
  red->_bricksTowerTransform->SetLocalPosition({0, 2.2f, 0});
  s.e.Step();
  s.FieldBrick(kRed)->TriggerContact(*red->gameObject);
  Ref<Brick> dropped = red->_bricks[0];
  red->Fail();
  s.e.Simulate(1.5f);
  ASSERT_GT(dropped->transform->GetPosition().y, 1.5f) << "still propped on the body";
  EXPECT_LT(dropped->SqrSpeed(), 0.1f);
  EXPECT_FALSE(dropped->IsResting()) << "a character is no lasting support";
  // The knocked-down body is moved away: the brick falls to the floor and rests there.
  red->GetComponent<Walker>()->velocity = {3, 0, 0};
  s.e.Simulate(3.0f);
  EXPECT_GT(red->transform->GetPosition().x, 5.0f);
  EXPECT_TRUE(dropped->IsResting());
  EXPECT_LT(dropped->transform->GetPosition().y, 0.6f);
  EXPECT_TRUE(red->_bricks.empty());
}

TEST(BrickPhysics, SettlingEndsWithTheCharacterThatStartedIt) {
  PhysicsScene s;
  s.LoadWithFloor({9, 7}, {30, 0.175f, 0});
  PlayerInventory* red = s.Opponent({"Red", kRed, 1, {0, 0, 0}});
  s.e.Step();
  s.FieldBrick(kRed)->TriggerContact(*red->gameObject);
  Ref<Brick> dropped = red->_bricks[0];
  red->Fail();
  s.e.Destroy(red->gameObject);
  s.e.Simulate(3.0f);
  ASSERT_TRUE(dropped);
  EXPECT_FALSE(dropped->IsResting());
}

TEST(BrickPhysics, BricksDroppedByALoserStayLoose) {
  PhysicsScene s;
  s.LoadWithFloor({9, 7}, {30, 0.175f, 0});
  PlayerInventory* red = s.Opponent({"Red", kRed, 1, {0, 0, 0}});
  // Losing does not knock a character down, so the stack hangs clear of its body here.
  red->_bricksTowerTransform->SetLocalPosition({0, 1, -1.5f});
  s.e.Step();
  s.FieldBrick(kRed)->TriggerContact(*red->gameObject);
  Ref<Brick> dropped = red->_bricks[0];
  red->Lose();
  EXPECT_EQ(s.FieldCount(kRed), 0);
  s.e.Simulate(3.0f);
  EXPECT_EQ(dropped->transform->GetParent(), nullptr);
  EXPECT_FALSE(dropped->IsResting());
  EXPECT_LT(dropped->SqrSpeed(), 0.1f) << "at rest, but nobody made it resting";
}

TEST(BrickPhysics, AFallingDroppedBrickIsCaughtByTheCharacterItHits) {
  PhysicsScene s;
  s.LoadWithFloor({9, 7}, {30, 0.175f, 0});
  PlayerInventory* red = s.Opponent({"Red", kRed, 1, {0, 0, 0}});
  // The stack hangs over the yellow character's head.
  red->_bricksTowerTransform->SetLocalPosition({0, 3.5f, 2.0f});
  PlayerInventory* yellow = s.Walking({"Yellow", kYellow, 3, {0, 0, 2.0f}});
  s.e.Step();
  s.FieldBrick(kRed)->TriggerContact(*red->gameObject);
  Ref<Brick> brick = red->_bricks[0];
  red->Fail();
  ASSERT_EQ(brick->Color(), kGrey);
  for (int i = 0; i < 60 && yellow->_bricks.empty(); ++i) s.e.Step();
  ASSERT_EQ(yellow->_bricks.size(), 1u) << "caught within a second";
  EXPECT_EQ(yellow->_bricks[0].Get(), brick.Get());
  EXPECT_TRUE(brick->IsResting());
  EXPECT_EQ(brick->Color(), kYellow);
  EXPECT_EQ(brick->GetMaterial(), yellow->GetMaterial());
  EXPECT_EQ(brick->trailRenderers[0]->startColor, kYellow);
  EXPECT_EQ(brick->transform->GetParent(), yellow->_bricksTowerTransform.Get());
  // Resting on the stack from now on; the settling sequence started by the drop changes nothing.
  s.e.Simulate(1.0f);
  EXPECT_TRUE(
      Vector3::ApproxEqual(brick->transform->GetPosition(), yellow->_bricksTowerTransform->GetPosition()));
}

TEST(BrickPhysics, StairsReportCharactersEntering) {
  PhysicsScene s;
  std::vector<PlayerInventory*> entered;
  s.LoadWithFloor({0, 0}, {});
  GameObject* stairs = s.e.CreateObject("Stairs");
  stairs->transform->SetPosition({0, 1, 3});
  stairs->AddComponent<BoxCollider>()->isTrigger = true;
  stairs->AddComponent<StairsTrigger>()->OnPlayerEnter.Add([&](PlayerInventory* p) { entered.push_back(p); });
  PlayerInventory* blue = s.Walking({"Blue", kBlue, 0, {0, 0, 0}}, {0, 0, 3});
  GameObject* crate = s.e.CreateObject("Crate");
  crate->transform->SetPosition({0, 4, 3});
  crate->AddComponent<BoxCollider>();
  crate->AddComponent<RigidBody>();
  s.e.Simulate(1.5f);
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0], blue);
}

}  // namespace

// Delivered bricks are destroyed and the field makes new ones all through play; a new brick may
// be made in the very memory a delivered one gave back, and must carry nothing of it.
TEST(BrickPhysics, ARespawnedBrickStartsAfreshWhateverMemoryItIsMadeIn) {
  PhysicsScene s;
  s.e.assets.root = BRICKYARD_ASSETS_DIR;
  GameLayers::Apply(s.e);
  s.brickTemplate = s.e.assets.LoadTemplate("templates/brick.tpl.json");
  s.LoadWithFloor({9, 7}, {0, 0.175f, 0});
  PlayerInventory* red = s.AddCharacter({"Red", kRed, 1, {20, 0, 0}});
  s.e.Step();
  const Brick* laidOut = s.FieldBrick(kBlue);  // as the field made it at the start

  // Carried, then delivered the way a build site ends a brick: moved to the build layer, its
  // collider off, shrunk to nothing, destroyed.
  Brick* old = s.FieldBrick(kRed);
  old->TriggerContact(*red->gameObject);
  ASSERT_EQ(red->_bricks.size(), 1u);
  const Ref<Brick> oldRef(old);
  const BodyId oldBody = old->GetComponent<Collider>()->GetBodyId();
  std::vector<Ref<Brick>> delivered;
  red->HandOverBricks(delivered);
  old->gameObject->layer = GameLayers::BrickBuild;
  old->GetComponent<Collider>()->SetEnabled(false);
  old->transform->SetLocalScale(Vector3::Zero());
  s.e.Destroy(old->gameObject);
  s.e.Step();
  ASSERT_FALSE(oldRef);

  std::vector<const Brick*> reds;
  for (const ItemBrick& cell : s.field->itemBricks)
    if (cell.brick && cell.brick->Color() == kRed) reds.push_back(cell.brick.Get());
  s.field->Respawn(kRed, 1);
  Brick* fresh = nullptr;
  const ItemBrick* freshCell = nullptr;
  for (const ItemBrick& cell : s.field->itemBricks) {
    const bool isNew = std::find(reds.begin(), reds.end(), cell.brick.Get()) == reds.end();
    if (cell.brick && cell.brick->Color() == kRed && isNew) {
      fresh = cell.brick.Get();
      freshCell = &cell;
    }
  }
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(oldRef) << "a reference to the delivered brick never names the new one";

  GameObject& o = *fresh->gameObject;
  EXPECT_EQ(o.layer.Get(), GameLayers::Brick);
  EXPECT_EQ(o.Components().size(), laidOut->gameObject->Components().size());
  auto* collider = o.GetComponent<Collider>();
  ASSERT_NE(collider, nullptr);
  EXPECT_TRUE(collider->IsEnabled());
  EXPECT_TRUE(collider->isTrigger);
  EXPECT_NE(collider->GetBodyId(), kNoBody);
  EXPECT_NE(collider->GetBodyId(), oldBody);
  EXPECT_TRUE(o.GetComponent<RigidBody>()->isKinematic);
  EXPECT_FALSE(fresh->isBuild);
  EXPECT_TRUE(fresh->IsResting());
  EXPECT_EQ(fresh->transform->GetParent(), s.field->transform);
  EXPECT_TRUE(Vector3::ApproxEqual(fresh->transform->GetLocalPosition(), freshCell->pos));
  EXPECT_TRUE(Vector3::ApproxEqual(fresh->transform->GetLossyScale(), laidOut->transform->GetLossyScale()));
  EXPECT_EQ(fresh->GetMaterial(), s.palette->materials[0]);
  EXPECT_EQ(fresh->brickRenderer.Get(), o.GetComponent<MeshRenderer>());
  ASSERT_EQ(fresh->trailRenderers.size(), 1u);
  EXPECT_EQ(fresh->trailRenderers[0].Get(), o.GetComponent<TrailRenderer>());
  EXPECT_EQ(fresh->trailRenderers[0]->startColor, kRed);
  EXPECT_TRUE(o.GetComponent<TrailRenderer>()->points.empty());
  EXPECT_EQ(fresh->OnPickUp.ListenerCount(), 1);
  EXPECT_TRUE(fresh->OnPickUp.Contains(s.field, &BricksField::PickUpBrick));

  // It is taken once, by the character touching it, like any field brick.
  s.e.Step();
  fresh->TriggerContact(*red->gameObject);
  fresh->TriggerContact(*red->gameObject);
  ASSERT_EQ(red->_bricks.size(), 1u);
  EXPECT_EQ(red->_bricks[0].Get(), fresh);
  EXPECT_FALSE(fresh->OnPickUp.HasListeners());
}
