/*
 * Tests who may take a brick by calling TriggerContact and CollisionContact directly, without
 * characters having to move. The usual course is to load a field, add characters, step the engine
 * once and then make contacts. Whether a brick can still be taken shows in its OnPickUp listeners:
 * a pick-up removes them, and a dropped brick has them again. Dropping also turns the brick grey,
 * which opens it to characters of other colours.
 */
#include <gtest/gtest.h>

#include "BricksScene.h"
#include "game/characters/EnemyController.h"
#include "game/characters/PlayerController.h"

using namespace bricks_test;

namespace {

TEST(Brick, ACharacterTakesFieldBricksOfItsColourOnly) {
  BricksScene s;
  s.Load({9, 7});
  // The character stands well outside the 9 by 7 field. Its position plays no part, because the
  // contacts are made by hand.
  PlayerInventory* red = s.AddCharacter({"Red", kRed, 1, {20, 0, 0}});
  s.e.Step();
  Brick* blue = s.FieldBrick(kBlue);
  blue->TriggerContact(*red->gameObject);
  EXPECT_TRUE(red->_bricks.empty());
  // A refused contact must leave the brick as it was, still listening and still counted in the
  // field, so that a character of its colour can take it later.
  EXPECT_TRUE(blue->OnPickUp.HasListeners());
  EXPECT_EQ(s.FieldCount(kBlue), 3);

  Brick* mine = s.FieldBrick(kRed);
  auto fieldMaterial = mine->GetMaterial();
  mine->TriggerContact(*red->gameObject);
  ASSERT_EQ(red->_bricks.size(), 1u);
  EXPECT_EQ(red->_bricks[0].Get(), mine);
  EXPECT_FALSE(mine->OnPickUp.HasListeners());
  EXPECT_EQ(mine->GetMaterial(), fieldMaterial);  // keeps its palette material
  EXPECT_EQ(s.FieldCount(kRed), 2);
  // Carried, it answers nobody.
  mine->TriggerContact(*red->gameObject);
  EXPECT_EQ(red->_bricks.size(), 1u);
}

TEST(Brick, ObjectsThatAreNotCharactersTakeNothing) {
  BricksScene s;
  s.Load({9, 7});
  s.e.Step();
  GameObject* rock = s.e.CreateObject("Rock");
  Brick* b = s.FieldBrick(kRed);
  b->TriggerContact(*rock);
  // Both ways of contact are tried, since a loose brick is solid and reports collisions while a
  // resting one is a trigger.
  b->CollisionContact(*rock);
  EXPECT_TRUE(b->OnPickUp.HasListeners());
  EXPECT_EQ(s.FieldCount(kRed), 3);
}

TEST(Brick, AKnockedDownCharacterTakesNothingUntilItIsUp) {
  BricksScene s;
  s.Load({9, 7});
  PlayerInventory* player = s.AddCharacter({"Blue", kBlue, 0, {20, 0, 0}});
  auto* pc = player->gameObject->AddComponent<PlayerController>();
  // The controller is there for its isFail flag, which the test sets by hand; disabled, it does
  // not act by itself during the steps.
  pc->SetEnabled(false);
  PlayerInventory* enemy = s.AddCharacter({"Red", kRed, 1, {-20, 0, 0}});
  auto* ec = enemy->gameObject->AddComponent<EnemyController>();
  ec->SetEnabled(false);
  s.e.Step();
  pc->isFail = true;
  ec->isFail = true;
  Brick* blue = s.FieldBrick(kBlue);
  Brick* red = s.FieldBrick(kRed);
  blue->TriggerContact(*player->gameObject);
  red->TriggerContact(*enemy->gameObject);
  EXPECT_TRUE(player->_bricks.empty());
  EXPECT_TRUE(enemy->_bricks.empty());

  // A dropped brick is not claimed by a fallen character either, by trigger or by collision.
  PlayerInventory* green = s.AddCharacter({"Green", kGreen, 2, {0, 0, 20}});
  s.e.Step();
  s.FieldBrick(kGreen)->TriggerContact(*green->gameObject);
  // The reference is taken before Fail, which empties the stack.
  Ref<Brick> dropped = green->_bricks[0];
  green->Fail();
  // The brick is grey now, so its colour no longer keeps these two away. What refuses them is
  // isFail, read from a PlayerController in one case and an EnemyController in the other.
  dropped->TriggerContact(*player->gameObject);
  dropped->CollisionContact(*enemy->gameObject);
  EXPECT_EQ(dropped->Color(), kGrey);
  EXPECT_TRUE(player->_bricks.empty());
  EXPECT_TRUE(enemy->_bricks.empty());

  // Up again: the next entry takes the brick.
  pc->isFail = false;
  // The same brick was refused above. That it is taken now shows that the refusal did not use up
  // its listeners.
  blue->TriggerContact(*player->gameObject);
  EXPECT_EQ(player->_bricks.size(), 1u);
}

TEST(Brick, ADroppedOutCharacterTakesNothing) {
  // Its own scattered stack lies at its feet; taken, it would vanish with the character.
  for (bool isPlayer : {true, false}) {
    SCOPED_TRACE(isPlayer ? "player" : "opponent");
    BricksScene s;
    s.Load({9, 7});
    PlayerInventory* red = s.AddCharacter({"Red", kRed, isPlayer ? 0 : 1, {20, 0, 0}});
    if (isPlayer) {
      red->gameObject->AddComponent<PlayerController>()->SetEnabled(false);
    } else {
      red->gameObject->AddComponent<EnemyController>()->SetEnabled(false);
    }
    s.e.Step();
    s.FieldBrick(kRed)->TriggerContact(*red->gameObject);
    Ref<Brick> dropped = red->_bricks[0];
    // Player and opponent drop out through different controller classes, so the rule has to hold
    // for both.
    if (isPlayer) {
      red->GetComponent<PlayerController>()->Lose();
    } else {
      red->GetComponent<EnemyController>()->Lose();
    }
    dropped->CollisionContact(*red->gameObject);
    dropped->TriggerContact(*red->gameObject);
    EXPECT_TRUE(red->_bricks.empty());
    // Still grey means the brick was not claimed; a claim would have given it the character's
    // colour.
    EXPECT_EQ(dropped->Color(), kGrey);
    EXPECT_TRUE(dropped->OnPickUp.HasListeners()) << "still there for the next standing character";
  }
}

TEST(Brick, ADroppedBrickIsClaimedByTheFirstStandingCharacter) {
  BricksScene s;
  s.Load({9, 7});
  PlayerInventory* red = s.AddCharacter({"Red", kRed, 1, {20, 0, 0}});
  PlayerInventory* yellow = s.AddCharacter({"Yellow", kYellow, 3, {-20, 0, 0}});
  s.e.Step();
  s.FieldBrick(kRed)->TriggerContact(*red->gameObject);
  // The first brick has left the field, so this lookup finds another one.
  s.FieldBrick(kRed)->TriggerContact(*red->gameObject);
  // A copy of the whole list, because Fail clears the original.
  std::vector<Ref<Brick>> dropped = red->_bricks;
  red->Fail();

  // By collision (a loose brick is solid) ...
  dropped[0]->CollisionContact(*yellow->gameObject);
  // ... or by entering its trigger once it rests.
  dropped[1]->TriggerContact(*yellow->gameObject);
  ASSERT_EQ(yellow->_bricks.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    Brick* b = dropped[i].Get();
    // The stack keeps the order of the claims, whichever kind of contact made them.
    EXPECT_EQ(yellow->_bricks[i].Get(), b);
    EXPECT_EQ(b->Color(), kYellow);
    // A claimed brick takes over the character's own material, unlike a field brick of the right
    // colour, which keeps the one from the palette.
    EXPECT_EQ(b->GetMaterial(), yellow->GetMaterial());
    EXPECT_EQ(b->GetMaterial()->GetColor("_ColorDim"), ColorsController::DimColor(kYellow));
    EXPECT_EQ(b->trailRenderers[0]->startColor, kYellow);
    EXPECT_FALSE(b->OnPickUp.HasListeners());
  }
  // Taken, they answer nobody else.
  dropped[0]->CollisionContact(*red->gameObject);
  EXPECT_TRUE(red->_bricks.empty());
}

TEST(Brick, InitSetsColourLookAndTrails) {
  BricksScene s;
  // No field bricks are needed, as the brick under test is made straight from the template.
  s.Load({0, 0});
  GameObject* o = s.e.Instantiate(*s.brickTemplate);
  Brick* b = o->GetComponent<Brick>();
  // Palette positions are not character numbers: red is material 0 here, though the red characters
  // above are mostly set up with number 1.
  auto green = s.palette->materials[2];
  b->Init(kGreen, green);
  EXPECT_EQ(b->brickRenderer.Get(), o->GetComponent<MeshRenderer>());
  EXPECT_EQ(b->GetMaterial(), green);
  EXPECT_EQ(green->GetColor("_ColorDim"), ColorsController::DimColor(kGreen));
  EXPECT_EQ(b->trailRenderers[0]->startColor, kGreen);
  EXPECT_TRUE(b->CheckColor(kGreen));
  EXPECT_FALSE(b->CheckColor(kRed));
  // SetMaterial takes the colour from the material and leaves the trails alone.
  b->SetMaterial(s.palette->defaultMaterial);
  EXPECT_EQ(b->Color(), kGrey);
  EXPECT_EQ(b->trailRenderers[0]->startColor, kGreen);
}

TEST(Brick, ABuildingBrickIsInert) {
  BricksScene s;
  s.Load({0, 0});
  PlayerInventory* red = s.AddCharacter({"Red", kRed, 1, {}});
  s.e.Step();
  Brick* b = s.e.Instantiate(*s.brickTemplate)->GetComponent<Brick>();
  // Must be set before Init, which then leaves material and colour untouched; the colour stays at
  // the default value checked below.
  b->isBuild = true;
  auto look = b->GetMaterial();
  b->Init(kRed, s.palette->materials[0]);
  EXPECT_EQ(b->GetMaterial(), look);
  EXPECT_EQ(b->Color(), Color());
  int raised = 0;
  b->OnPickUp.Add([&](Brick*, PlayerInventory*) { ++raised; });
  // Written directly because Init has no effect on this brick. Red matches the character and grey
  // is what a dropped brick has, so either would normally be taken and isBuild alone is left to
  // refuse.
  b->_color = kRed;
  b->TriggerContact(*red->gameObject);
  b->_color = kGrey;
  b->TriggerContact(*red->gameObject);
  b->CollisionContact(*red->gameObject);
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(b->Color(), kGrey);
}

}  // namespace
