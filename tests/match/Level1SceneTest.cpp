/*
 * Loads the real arena scene into an engine set up with the game's components and systems, then
 * checks the opening state, the start of play, the end screens and the physics floor. Level1 does
 * the set-up in its constructor, Load reads the scene, and a first step comes before the tests
 * look at the scene's objects. Those are mostly reached through static Instance references, while
 * saved values go through the static Data_LoaderController, which the fixture resets around each
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/GameComponents.h"
#include "game/GameLayers.h"
#include "game/bricks/BricksComponents.h"
#include "game/bricks/BricksField.h"
#include "game/bricks/PlayerInventory.h"
#include "game/building/Build.h"
#include "game/building/BuildingComponents.h"
#include "game/characters/CharactersComponents.h"
#include "game/characters/EnemyController.h"
#include "game/characters/PlayerController.h"
#include "game/match/LevelController.h"
#include "game/match/MatchComponents.h"
#include "game/match/Scoreboard.h"
#include "game/match/UIManager.h"
#include "game/persistence/Data_LoaderController.h"
#include "game/services/ServicesComponents.h"
#include "platform/animation/AnimationComponents.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Joystick.h"
#include "platform/navigation/NavigationComponents.h"
#include "platform/navigation/NavigationSystem.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiSystem.h"
#include "services/RecordingAnalytics.h"

namespace {

/// The arena as the game runs it: every part type registered, every engine system the game uses.
class Level1 {
 public:
  // Declared before the engine and so destroyed after it: an event reported during the engine's
  // teardown still finds its recorder.
  RecordingAnalytics analytics;
  Engine e;

  // Everything here has to be in place before Load: the scene file names component types, and its
  // objects rely on the layers and systems.
  Level1() {
    RegisterGameComponents(ComponentRegistry::Global());
    e.assets.root = BRICKYARD_ASSETS_DIR;
    GameLayers::Apply(e);
    // Fixed seeds make the random choices repeat, so the distances checked after the start do not
    // change from run to run.
    e.random.InitState(5);
    e.runSeed = 5;
    InputSystem::Of(e);
    Joystick::Of(e);
    UiSystem::Of(e);
    e.AddSystem(std::make_unique<PhysicsWorld>());
    NavigationSystem::Of(e);
    AnimationSystem::Of(e);
  }

  void Load() { e.LoadSceneFile(std::string(BRICKYARD_ASSETS_DIR) + "/scenes/Level1.scene.json", "Level1"); }

  // Press and release fall in separate frames, so one tap advances the game by two steps.
  void Tap(Vector2 at) {
    InputSystem::Of(e).PointerDown(PointerDevice::Mouse, at);
    e.Step();
    InputSystem::Of(e).PointerUp(PointerDevice::Mouse, at);
    e.Step();
  }
};

class Level1SceneTest : public ::testing::Test {
 protected:
  // The loader's values are static and outlive a Level1. Without this reset, the levelCount of 1
  // expected after a first load would depend on which test ran before.
  void SetUp() override { Data_LoaderController::Attach(nullptr); }
  void TearDown() override { Data_LoaderController::Attach(nullptr); }
};

}  // namespace

TEST_F(Level1SceneTest, LoadsPlacesTheSitesAndPlayStartsWithATap) {
  // Created before the level so that it also hears set-up and loading; the last check of this test
  // goes through all it caught.
  LogCapture log;
  Level1 level;
  ASSERT_NO_THROW(level.Load());
  Engine& e = level.e;
  e.Step();

  LevelController* lc = LevelController::Instance.Get();
  ASSERT_NE(lc, nullptr);
  ASSERT_NE(UIManager::Instance.Get(), nullptr);
  ASSERT_NE(Scoreboard::Instance.Get(), nullptr);
  ASSERT_NE(BricksField::Instance.Get(), nullptr);

  // Four sites of the first template, one on each plot, in the plot's colour.
  ASSERT_EQ(lc->platforms.size(), 4u);
  ASSERT_EQ(lc->builds.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Sites and platforms are parallel lists: entry i of one belongs to entry i of the other.
    Build* site = lc->builds[i].Get();
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->_color, lc->platforms[i].materialPlayer->color);
    EXPECT_TRUE(Vector3::ApproxEqual(site->transform->GetPosition(),
                                     lc->platforms[i].spawnPoint->transform->GetPosition()));
    EXPECT_GE(site->SlotCount(), 40);
  }
  EXPECT_EQ(lc->indexBuild, 1);
  const int slots = lc->builds[0]->SlotCount();
  // A round asks for half the slots, rounded down: 41 slots give a target of 20.
  EXPECT_EQ(Scoreboard::Instance->countBlocksInRound, slots / 2);

  // Every character is in the match; the player's is slot 0 with the player's colour on plot 0.
  ASSERT_EQ(lc->players.size(), 4u);
  // Sorted before comparing, since the order of the players list is not part of the rule; each id
  // from 0 to 3 must occur once.
  std::vector<int> slotsSeen;
  for (const auto& p : lc->players) slotsSeen.push_back(p->playerId);
  std::sort(slotsSeen.begin(), slotsSeen.end());
  EXPECT_EQ(slotsSeen, (std::vector<int>{0, 1, 2, 3}));
  PlayerController* player = e.FindObjectOfType<PlayerController>();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->GetComponent<PlayerInventory>()->playerId, 0);
  EXPECT_EQ(player->GetComponent<PlayerInventory>()->Color(), lc->platforms[0].materialPlayer->color);
  // Every character's colour must lead to a building place; the origin counts as having none.
  for (const auto& p : lc->players)
    EXPECT_FALSE(LevelController::Instance->GetPosBuild(p->Color()) == Vector3::Zero());

  // The field is big enough for a match of a few minutes: every colour lies there in numbers close
  // to a first round's target (refills after each delivery make up the rest).
  BricksField* field = BricksField::Instance.Get();
  EXPECT_GE(field->itemBricks.size(), 144u);
  for (const ColorBrick& quota : field->colorBricks) {
    // Empty cells are skipped by the null test before the colour is read. The bound is two thirds
    // of the round's target: with 60 slots, 20 bricks of a colour must lie on the field against a
    // target of 30.
    int onField = 0;
    for (const ItemBrick& cell : field->itemBricks)
      onField += cell.brick && cell.brick->Color() == quota.material->color;
    EXPECT_GE(onField, slots / 3);
  }

  EXPECT_EQ(level.analytics.Named("level_start").size(), 1u);
  EXPECT_EQ(Data_LoaderController::GetInt("levelCount"), 1);
  EXPECT_EQ(Data_LoaderController::GetInt("level"), 1);
  EXPECT_EQ(UIManager::Instance->level->text, "LEVEL 1");
  for (GameObject* panel :
       {Scoreboard::Instance->playerScores[0].Get(), Scoreboard::Instance->playerScores[3].Get()})
    EXPECT_EQ(panel->transform->GetChild(0)->gameObject->GetComponent<Text>()->text,
              "0/" + std::to_string(slots / 2));

  // Nothing moves before the tap.
  std::vector<Vector3> start;
  // Kept in the order of lc->players, because the checks below pair both lists by index.
  for (const auto& p : lc->players) start.push_back(p->transform->GetPosition());
  const Vector3 playerStart = player->transform->GetPosition();
  // Full forward is set before the tap and never cleared: it must do nothing during this second,
  // and it is what drives the player once play has started.
  Joystick::Of(e).SetProgrammatic(0, 1);
  e.Simulate(1.0f);
  // Height is left out so that a character settling onto the floor does not count as having moved.
  auto flat = [](Vector3 v) { return Vector3(v.x, 0, v.z); };
  for (size_t i = 0; i < start.size(); ++i)
    EXPECT_TRUE(Vector3::ApproxEqual(flat(lc->players[i]->transform->GetPosition()), flat(start[i]), 1e-2f))
        << i;

  level.Tap({540, 900});
  EXPECT_TRUE(UIManager::Instance->isStart);
  EXPECT_FALSE(UIManager::Instance->tapToStart->ActiveSelf());
  e.Simulate(3.0f);
  for (size_t i = 0; i < lc->players.size(); ++i) {
    SCOPED_TRACE(lc->players[i]->gameObject->name);
    Vector3 now = lc->players[i]->transform->GetPosition();
    // This is the straight distance between two positions, not the path walked: a character that
    // ran out and came back would fall short.
    EXPECT_GT(Vector3::Distance(flat(now), flat(start[i])), 3.0f);
    EXPECT_NEAR(now.y, 0.0f, 0.2f);  // on the floor, not fallen through it
  }
  // The player ran forward (+z); an obstacle in the way may have knocked it down for a moment.
  EXPECT_GT(player->transform->GetPosition().z - playerStart.z, 5.0f);

  // Warnings are allowed; a single error line from loading or play fails the test.
  for (const LogLine& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(Level1SceneTest, EndScreenButtonsLoadTheNextLevel) {
  Level1 level;
  level.Load();
  Engine& e = level.e;
  e.Step();
  for (const char* screen : {"Win", "Lose"}) {
    SCOPED_TRACE(screen);
    // A missing UIManager gives null here, so the assertion below reports it and nothing is read
    // through a null reference.
    GameObject* s = UIManager::Instance.Get()
                        ? (std::string(screen) == "Win" ? UIManager::Instance->win.Get()
                                                        : UIManager::Instance->lose.Get())
                        : nullptr;
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->ActiveSelf());
    Button* button = s->GetComponentInChildren<Button>();
    ASSERT_NE(button, nullptr);
    // The wiring is checked on both screens, but only the Win button is pressed further down.
    EXPECT_EQ(button->target.Get(), UIManager::Instance->gameObject);
    EXPECT_EQ(button->method, "LoadLevel");
  }
  const int before = Data_LoaderController::GetInt("levelCount");
  GameObject* win = UIManager::Instance->win.Get();
  // The screen is shown by hand, which spares the test from playing a level to its end. It has to
  // be active before the tap, as hidden buttons do not click.
  win->SetActive(true);
  level.Tap(UiSystem::CentreOf(*win->GetComponentInChildren<Button>()));
  e.Step();
  EXPECT_EQ(Data_LoaderController::GetInt("levelCount"), before + 1);  // the arena was loaded again
  // Instance is read again because the reload replaced the scene: the win pointer above belongs to
  // the old one and must not be used from here on.
  ASSERT_NE(UIManager::Instance.Get(), nullptr);
  EXPECT_FALSE(UIManager::Instance->win->ActiveSelf());
}

TEST_F(Level1SceneTest, ABrickPushedIntoAWallStaysOnTheFloor) {
  // Characters' capsules can wedge a loose brick into the foot of a wall; it must find floor there.
  Level1 level;
  ASSERT_NO_THROW(level.Load());
  level.e.Step();
  PhysicsWorld& world = PhysicsWorld::Of(level.e);
  // One spot at the foot of each of the four walls. The arena is not symmetric along z, hence 28.2
  // on one side and -24.2 on the other.
  const Vector3 wedged[] = {{24.2f, 0.1f, 2}, {-24.2f, 0.1f, 2}, {0, 0.1f, 28.2f}, {0, 0.1f, -24.2f}};
  std::vector<BodyId> bricks;
  for (Vector3 at : wedged) {
    BodyDesc d;
    d.shape.size = {0.5f, 0.35f, 1.0f};
    d.position = at;
    // The body must be dynamic: one that does not move by itself would stay at its height with or
    // without a floor.
    d.motion = BodyMotion::Dynamic;
    bricks.push_back(world.CreateBody(d));
  }
  // Steps the physics alone, so no character can push the bricks. The 60 steps of 0.02 s make 1.2
  // s, in which a body falling freely at 9.81 would drop about 7 units, far below the limit of
  // -0.2.
  for (int i = 0; i < 60; ++i) world.Step(0.02f);
  for (size_t i = 0; i < bricks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(world.GetPosition(bricks[i]).y, -0.2f);
  }
}
