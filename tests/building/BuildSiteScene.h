/*
 * Sets up everything a delivery needs, so that a test can hand bricks to a site and follow them
 * frame by frame. The constructor creates all objects in one scene load and steps once, after
 * which the character can carry bricks. A test then calls Carry to fill the stack, Deliver to
 * start the site and note the time, and RunUntil to advance to a moment counted from that entry.
 * SlotWorld and SlotBrickRotation give the pose a brick should have in its slot.
 */
#pragma once
// A build site made in code: a row of block slots on a site, a red character with a stack anchor,
// a brick field (no cells) whose brick template the site builds with, an effects manager and a
// ground to land on.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/GameLayers.h"
#include "game/bricks/Brick.h"
#include "game/bricks/BricksComponents.h"
#include "game/bricks/BricksField.h"
#include "game/bricks/PlayerInventory.h"
#include "game/building/Build.h"
#include "game/building/BuildingComponents.h"
#include "game/building/EffectsManager.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/Reflection.h"
#include "platform/core/Template.h"
#include "platform/core/Transform.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/RigidBody.h"
#include "support/TestPalette.h"

namespace building_test {

using namespace test_palette;

// Every SiteScene calls this on the one global registry, so registering the same parts again has
// to be harmless.
inline void RegisterParts() {
  ComponentRegistry& r = ComponentRegistry::Global();
  RegisterPhysicsComponents(r);
  RegisterBricksComponents(r);
  RegisterBuildingComponents(r);
}

/// The field brick: a resting body (kinematic, trigger) with a renderer and a Brick part.
inline std::shared_ptr<Template> BrickTemplate() {
  // The brick is long in z (0.5 by 1.0) while the slots below are long in x (1.0 by 0.5). This is
  // why a brick placed in a slot needs a quarter turn.
  return Template::FromJson({{"name", "Brick"},
                             {"layer", "Brick"},
                             {"scale", {0.5, 0.35, 1.0}},
                             {"components",
                              {{{"type", "MeshRenderer"}, {"mesh", "brick"}},
                               {{"type", "RigidBody"}, {"isKinematic", true}},
                               {{"type", "BoxCollider"}, {"isTrigger", true}},
                               {{"type", "Brick"}}}}},
                            "templates/test_brick.tpl.json");
}

// Has a name and no parts, so a spawned effect can be recognised by its name alone.
inline std::shared_ptr<Template> FxTemplate(const std::string& name) {
  return Template::FromJson({{"name", name}});
}

// The flags are copied to the Build unchanged, before its slots are collected.
struct SiteOptions {
  int slots = 3;
  bool dropIsDown = false;
  bool dropIsPoint = false;
  bool isPhysics = false;
  bool isVisibleMeshesMod = false;
};

class SiteScene {
 public:
  // Owns the objects behind the raw pointers below, which are valid only while the engine and the
  // object itself live.
  Engine e;
  Build* build = nullptr;
  PlayerInventory* character = nullptr;
  BoxCollider* characterCollider = nullptr;
  BricksField* field = nullptr;
  std::vector<GameObject*> slotObjects;
  std::shared_ptr<Material> red = Material::Create("Red", kRed);
  std::shared_ptr<Material> slotMaterial = Material::Create("Slot", {0.8f, 0.8f, 0.8f, 1});
  std::shared_ptr<Template> brickTemplate = BrickTemplate();
  Vector3 sitePosition{10, 0, 0};
  // A world position, although the drop point is a child of the turned site.
  Vector3 dropPoint{14, 0, 2};
  double entryTime = 0;

  explicit SiteScene(SiteOptions o = {}) {
    RegisterParts();
    e.assets.root = BRICKYARD_ASSETS_DIR;
    // The brick template names its layer, so the layers are set up before any object is created.
    GameLayers::Apply(e);
    e.LoadSceneBuiltBy("Test", [&](Engine& en) {
      GameObject* ground = en.CreateObject("Ground");
      // The box is 1 high and centred at -0.5, so its top is at height 0.
      ground->transform->SetPosition({0, -0.5f, 0});
      ground->AddComponent<BoxCollider>()->size = {1000, 1, 1000};  // demolished blocks fly far

      GameObject* f = en.CreateObject("Field");
      field = f->AddComponent<BricksField>();
      field->_brickPrefab = brickTemplate;
      field->_size = {0, 0};

      auto* fx = en.CreateObject("Effects")->AddComponent<EffectsManager>();
      fx->prefabFxHit = FxTemplate("FxHit");
      fx->prefabFxExplosion = FxTemplate("FxExplosion");
      fx->prefabFxWin = FxTemplate("FxWin");

      GameObject* site = en.CreateObject("Site");
      site->transform->SetPosition(sitePosition);
      // The quarter turn makes the row of slots run along world z, so mixing up local and world
      // positions shows in a test.
      site->transform->SetEulerAngles({0, 90, 0});  // slots are local to the site
      build = site->AddComponent<Build>();
      build->_color = kRed;
      build->dropIsDown = o.dropIsDown;
      build->dropIsPoint = o.dropIsPoint;
      build->isPhysics = o.isPhysics;
      build->isVisibleMeshesMod = o.isVisibleMeshesMod;
      for (int i = 0; i < o.slots; ++i) {
        GameObject* b = en.CreateObject("Slot" + std::to_string(i), site->transform);
        // Three slots stand at local x -1, 0 and 1. The height 0.175 is half the slot's vertical
        // scale of 0.35.
        b->transform->SetLocalPosition({static_cast<float>(i) - 1.0f, 0.175f, 0});
        // Yaws of 0, 30 and 60 degrees tell the slots apart by rotation too.
        b->transform->SetLocalEulerAngles({0, 30.0f * static_cast<float>(i), 0});
        b->transform->SetLocalScale({1.0f, 0.35f, 0.5f});
        b->AddComponent<MeshRenderer>()->materials = {slotMaterial};
        b->AddComponent<RigidBody>()->isKinematic = true;
        b->AddComponent<BoxCollider>()->isTrigger = true;
        b->AddComponent<Brick>()->isBuild = true;
        slotObjects.push_back(b);
      }
      // Has to follow the loop, since it collects the slots created there. The drop point joins
      // the same parent only afterwards.
      build->Fill();  // authoring: the slots, lowest first, hidden
      GameObject* drop = en.CreateObject("DropPoint", site->transform);
      drop->transform->SetPosition(dropPoint);
      build->pointDropBlock = Ref<Transform>(drop->transform);

      GameObject* c = en.CreateObject("Red");
      c->transform->SetPosition({10, 0, -3});
      auto* body = c->AddComponent<MeshRenderer>();
      body->materials = {red};
      // Kept so that Deliver can pass it to the site as the collider that entered.
      characterCollider = c->AddComponent<BoxCollider>();
      GameObject* tower = en.CreateObject("Tower", c->transform);
      tower->transform->SetLocalPosition({0, 1.2f, -0.4f});
      character = c->AddComponent<PlayerInventory>();
      character->_playerRenderer = Ref<MeshRenderer>(body);
      character->_bricksTowerTransform = Ref<Transform>(tower->transform);
    });
    e.Step();  // Start: the character reads its colour
  }

  /// A red brick from the field's template, at the origin.
  Brick* NewBrick() {
    GameObject* o = e.Instantiate(*brickTemplate, {0, 0, 0}, Quaternion::Identity());
    Brick* b = o->GetComponent<Brick>();
    // Colours the brick by hand, because it does not come from the field's layout.
    b->Init(kRed, red);
    return b;
  }
  // Returns the bricks in the order they were stacked, so the first is at the bottom and the last
  // on top.
  std::vector<Brick*> Carry(int n) {
    std::vector<Brick*> out;
    for (int i = 0; i < n; ++i) {
      out.push_back(NewBrick());
      character->AddBrick(out.back());
    }
    return out;
  }
  /// The character walks into the site's trigger volume.
  void Deliver() {
    // Noted before the call, so that times count from the moment of entry.
    entryTime = e.time.time;
    // Calls the handler directly, so the delivery does not depend on where the character stands or
    // on a physics step.
    build->OnTriggerEnter(*characterCollider);
  }
  double Since() const { return e.time.time - entryTime; }
  /// Runs frames until `seconds` have passed since the entry.
  void RunUntil(double seconds) {
    while (Since() + 1e-6 < seconds) e.Step();
  }
  Vector3 SlotWorld(int i) const {
    // Slot positions are stored local to the site: (0, 0.175, 0) becomes (10, 0.175, 0) in the
    // world. The index must be below the number of slots.
    return build->transform->TransformPoint(build->buildBlocks[static_cast<size_t>(i)].pos);
  }
  Quaternion SlotBrickRotation(int i) const {
    const Vector3 r = build->buildBlocks[static_cast<size_t>(i)].rot;
    // Takes the quarter turn off the slot's yaw, then applies the site's rotation. For a slot yaw
    // of 30 this is 30 - 90 = -60, and the site's 90 brings it to 30 in the world.
    return build->transform->GetRotation() * Quaternion::Euler(r.x, r.y - 90.0f, r.z);
  }
  static bool Kinematic(const Brick* b) { return b->GetComponent<RigidBody>()->isKinematic; }
};

// About 0.0167 seconds. The slack of 1e-6 in RunUntil is far smaller, so it absorbs rounding
// without skipping a frame of this length.
inline constexpr double kFrame = 1.0 / 60.0;

}  // namespace building_test
