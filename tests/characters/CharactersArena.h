/*
 * Runs the real game components in an engine that each test owns. The constructor registers
 * component types, seeds the random source and loads the shared animator controller; the test may
 * then change the public settings, which Load reads while it builds the scene. Characters are
 * added from Load's callback through AddPlayer and AddEnemy, both built on AddCharacter. After a
 * first frame the test can hand out bricks with GiveBricks and look up objects by name with
 * CountNamed and FindNamed.
 */
#pragma once
// A small arena made in code for the character tests: the per-level managers, a palette and a
// brick field, a walkable floor for navigation, and characters built as the level data builds them
// (inventory, controller, model with animator and clip-event part).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/GameLayers.h"
#include "game/bricks/Brick.h"
#include "game/bricks/BricksComponents.h"
#include "game/bricks/BricksField.h"
#include "game/bricks/ColorsController.h"
#include "game/bricks/ColorsInformation.h"
#include "game/bricks/PlayerInventory.h"
#include "game/building/BuildingComponents.h"
#include "game/building/EffectsManager.h"
#include "game/characters/AnimationEvent.h"
#include "game/characters/CharactersComponents.h"
#include "game/characters/EnemyController.h"
#include "game/characters/ObstaclePosition.h"
#include "game/characters/PlayerCollision.h"
#include "game/characters/PlayerController.h"
#include "game/match/LevelController.h"
#include "game/match/MatchComponents.h"
#include "game/match/Scoreboard.h"
#include "game/match/UIManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/ServicesComponents.h"
#include "platform/animation/AnimationComponents.h"
#include "platform/animation/Animator.h"
#include "platform/core/Camera.h"
#include "platform/core/CoreComponents.h"
#include "platform/core/Engine.h"
#include "platform/core/Template.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSource.h"
#include "platform/navigation/NavigationComponents.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/UiComponents.h"
#include "support/TestPalette.h"

namespace characters_test {

using namespace test_palette;

// Makes a template from JSON held in memory, so a test can describe its parts inline; the path is
// passed along with it.
inline std::shared_ptr<Template> Tpl(nlohmann::json root, const std::string& path) {
  return Template::FromJson(std::move(root), path);
}

class Arena {
 public:
  Engine e;
  // The field and the colours controller share this one object. A test that wants other colours
  // edits it before Load, as the field is built from it there.
  std::shared_ptr<ColorsInformation> palette = MakePalette();
  std::shared_ptr<AnimatorController> controller;
  // These pointers stay null until Load has run. They point into the scene, so they must not be
  // used after their objects are destroyed.
  UIManager* ui = nullptr;
  EffectsManager* effects = nullptr;
  BricksField* field = nullptr;
  LevelController* level = nullptr;
  Scoreboard* board = nullptr;
  GameObject* camera = nullptr;
  /// Extra brick parts appended to the field's brick template (e.g. a collider).
  nlohmann::json brickParts = nlohmann::json::array();
  /// When set, the field uses this brick template instead of the bare one.
  std::shared_ptr<Template> brickTemplate;
  /// When set, every plot gets a build site from this template (level start-up places them).
  std::shared_ptr<Template> siteTemplate;
  // Load reads these sizes and positions once, so set them beforehand. A field size of {0, 0}
  // gives a field without bricks.
  Vector2 fieldSize{12, 12};
  Vector3 fieldPosition{0, 0, 0};
  Vector3 floorSize{40, 1, 40};

  // The seed feeds both the random source and runSeed, so a test that depends on drawn values can
  // pick its own.
  explicit Arena(uint64_t seed = 11) {
    // Types are registered before anything is loaded because templates name their components by
    // type string, such as "Brick" or "BoxCollider". The registry is global, so a test that makes
    // several arenas goes through this again for each.
    ComponentRegistry& r = ComponentRegistry::Global();
    RegisterCoreComponents(r);
    RegisterAnimationComponents(r);
    RegisterNavigationComponents(r);
    RegisterPhysicsComponents(r);
    RegisterUiComponents(r);
    RegisterBricksComponents(r);
    RegisterBuildingComponents(r);
    RegisterMatchComponents(r);
    RegisterServicesComponents(r);
    RegisterCharactersComponents(r);
    // The root has to be set before the controller is loaded below, since that path is relative to
    // it.
    e.assets.root = BRICKYARD_ASSETS_DIR;
    GameLayers::Apply(e);
    e.random.InitState(seed);
    e.runSeed = seed;
    controller = e.assets.Load<AnimatorController>("animation/Character.controller.json");
  }

  /// Builds the scene: managers, field, floor, plots for `plots` (colour, position); `more` adds
  /// the characters and anything else in the same batch.
  void Load(const std::vector<std::pair<Color, Vector3>>& plots, const std::function<void(Engine&)>& more) {
    e.LoadSceneBuiltBy("Level1", [&](Engine& en) {
      en.CreateObject("Analytics")->AddComponent<AnalyticsManager>();
      ui = en.CreateObject("UI")->AddComponent<UIManager>();
      effects = en.CreateObject("Effects")->AddComponent<EffectsManager>();
      // The effect templates have no components. An effect is then just a named object at a
      // position, which is all the tests need to count it and locate it.
      effects->prefabFxHit =
          Tpl({{"name", "FxHit"}, {"components", nlohmann::json::array()}}, "templates/test_fxhit.tpl.json");
      effects->prefabFxWin =
          Tpl({{"name", "FxWin"}, {"components", nlohmann::json::array()}}, "templates/test_fxwin.tpl.json");
      effects->prefabFxExplosion = Tpl({{"name", "FxExplosion"}, {"components", nlohmann::json::array()}},
                                       "templates/test_fxex.tpl.json");
      board = en.CreateObject("Scoreboard")->AddComponent<Scoreboard>();
      en.CreateObject("Colors")->AddComponent<ColorsController>()->_colorsInformation = palette;
      GameObject* f = en.CreateObject("Field");
      f->transform->SetPosition(fieldPosition);
      field = f->AddComponent<BricksField>();
      field->_colorsInformation = palette;
      field->_size = fieldSize;
      // The parts go in the order renderer, extra parts, Brick. They are used for the built-in
      // template, so brickParts has no effect once brickTemplate is set.
      nlohmann::json parts = nlohmann::json::array();
      parts.push_back({{"type", "MeshRenderer"}, {"mesh", "brick"}});
      for (auto& p : brickParts) parts.push_back(p);
      parts.push_back({{"type", "Brick"}});
      field->_brickPrefab = brickTemplate ? brickTemplate
                                          : Tpl({{"name", "Brick"}, {"components", parts}},
                                                "templates/test_char_brick.tpl.json");
      GameObject* floor = en.CreateObject("Floor");
      floor->layer = GameLayers::Ground;
      // With the default height of 1 this puts the floor's top at y = 0, where characters stand.
      // The offset is fixed, so a floor height of 2 would raise the top to 0.5.
      floor->transform->SetPosition({0, -0.5f, 0});
      auto* src = floor->AddComponent<NavMeshSource>();
      src->walkable = true;
      // The navigation source and the collider get the same size, so agents and physics agree on
      // where the floor ends.
      src->size = floorSize;
      floor->AddComponent<BoxCollider>()->size = floorSize;
      camera = en.CreateObject("Main Camera");
      camera->tag = "MainCamera";
      camera->AddComponent<Camera>();
      camera->transform->SetPosition({0, 12, -10});
      level = en.CreateObject("Level")->AddComponent<LevelController>();
      if (siteTemplate) level->prefabBuilds = {siteTemplate};
      // Plots keep the order of the argument, and tests rely on it: the second plot's build site
      // is looked up as builds[1].
      for (auto& [c, pos] : plots) {
        GameObject* spawn = en.CreateObject("Plot");
        spawn->transform->SetPosition(pos);
        level->platforms.push_back({Ref<GameObject>(spawn), Material::Create("PlotMat", c)});
      }
      // Runs last, so the managers, field and camera already exist when the callback adds
      // characters. An empty function is allowed.
      if (more) more(en);
    });
  }

  /// A character with a stack anchor, a body material of `color` and a model child carrying the
  /// animator and the clip-event part. Returns the inventory.
  PlayerInventory* AddCharacter(const std::string& name, Color color, int playerId, Vector3 position) {
    // Objects are created directly in the engine, so call this from Load's callback to have the
    // character start together with the managers.
    GameObject* o = e.CreateObject(name);
    o->transform->SetPosition(position);
    o->layer = GameLayers::Character;
    auto* body = o->AddComponent<MeshRenderer>();
    body->mesh = "character";
    body->SetMaterial(Material::Create(name + "Body", color));
    // The stack anchor is a child, one unit up and half a unit behind the character, so it moves
    // and turns with it.
    GameObject* anchor = e.CreateObject(name + "Tower", o->transform);
    anchor->transform->SetLocalPosition({0, 1, -0.5f});
    auto* inv = o->AddComponent<PlayerInventory>();
    inv->_playerRenderer = Ref<MeshRenderer>(body);
    inv->_bricksTowerTransform = Ref<Transform>(anchor->transform);
    inv->playerId = playerId;
    GameObject* model = e.CreateObject(name + "Model", o->transform);
    // The animator and the clip-event part share the model child, not the character's root. What
    // the clip events start belongs to that child and ends if it is destroyed.
    auto* anim = model->AddComponent<Animator>();
    anim->controller = controller;
    model->AddComponent<AnimationEvent>();
    o->AddComponent<PlayerCollision>();
    return inv;
  }

  // Searches down from the character because the animator is on the model child. AddCharacter must
  // have built that child first.
  static Animator* ModelAnimator(Component& c) { return c.gameObject->GetComponentInChildren<Animator>(); }

  // The player takes id 0, so opponents need other ids.
  PlayerController* AddPlayer(Vector3 position, Color color = kBlue) {
    PlayerInventory* inv = AddCharacter("Player", color, 0, position);
    auto* mover = inv->gameObject->AddComponent<CharacterMover>();
    // The mover's centre is one unit above the origin, because a character's position is at its
    // feet.
    mover->center = {0, 1, 0};
    auto* pc = inv->gameObject->AddComponent<PlayerController>();
    // At full stick this is 5 units a second, or 0.1 units in a physics step of 0.02 s.
    pc->_speed = 5.0f;
    pc->_animator = ModelAnimator(*inv);
    GameObject* feet = e.CreateObject("GroundCheck", inv->transform);
    // The ground probe sits exactly at the feet, so it leaves the ground along with the
    // character's origin.
    feet->transform->SetLocalPosition({0, 0, 0});
    pc->_groundCheck = Ref<Transform>(feet->transform);
    return pc;
  }

  // Pass a playerId that is not taken; the player has 0. The agent is added before the controller
  // that steers it.
  EnemyController* AddEnemy(const std::string& name, Color color, int playerId, Vector3 position) {
    PlayerInventory* inv = AddCharacter(name, color, playerId, position);
    // The agent walks the object; a kinematic capsule lets triggers and other bodies see it.
    inv->gameObject->AddComponent<RigidBody>()->isKinematic = true;
    inv->gameObject->AddComponent<CapsuleCollider>()->center = {0, 1, 0};
    auto* agent = inv->gameObject->AddComponent<NavMeshAgent>();
    agent->speed = 4.0f;
    agent->acceleration = 20.0f;
    auto* ec = inv->gameObject->AddComponent<EnemyController>();
    ec->_animator = ModelAnimator(*inv);
    return ec;
  }

  /// Puts `n` field bricks of the character's colour on its stack, as the field does on pick-up.
  void GiveBricks(PlayerInventory& inv, int n) {
    // Each round searches the field again from the start, since the previous pick-up changed it.
    // Empty cells, other colours and bricks already waiting to be destroyed are skipped.
    for (int i = 0; i < n; ++i) {
      Brick* b = nullptr;
      for (const ItemBrick& cell : field->itemBricks)
        if (cell.brick && cell.brick->Color() == inv.Color() && !cell.brick->gameObject->IsPendingDestroy()) {
          b = cell.brick.Get();
          break;
        }
      // Running out of matching bricks is not reported: asking for 5 with 3 left gives 3. Assert
      // the stack size where the number matters.
      if (!b) return;
      field->PickUpBrick(b, &inv);
    }
  }

  /// A build site template: a trigger volume over the plot and `slots` block slots in a column.
  static std::shared_ptr<Template> MakeSiteTemplate(int slots) {
    nlohmann::json blocks = nlohmann::json::array();
    // Slots rise by 0.4 from y = 0.2: slot 0 is at 0.2, slot 2 at 1.0. With 60 slots the last is
    // at 23.8, far above the trigger, which reaches from y = 0 to 3.
    for (int i = 0; i < slots; ++i) blocks.push_back({{"pos", {0, 0.2 + 0.4 * i, 0}}, {"rot", {0, 0, 0}}});
    return Tpl(
        {{"name", "Site"},
         {"layer", "Trigger"},
         {"components",
          {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {3, 3, 3}}, {"center", {0, 1.5, 0}}},
           {{"type", "Build"}, {"buildBlocks", blocks}}}}},
        "templates/test_site.tpl.json");
  }

  // Matches the exact name and leaves out objects that are destroyed or waiting for it, so an
  // effect on its way out no longer counts.
  int CountNamed(const std::string& name) const {
    int n = 0;
    for (GameObject* o : e.Objects())
      if (o && !o->IsDestroyed() && !o->IsPendingDestroy() && o->name == name) ++n;
    return n;
  }
  // Which object comes back when several share the name is up to the engine, so check CountNamed
  // first when that matters.
  GameObject* FindNamed(const std::string& name) const { return e.FindByName(name); }
};

}  // namespace characters_test
