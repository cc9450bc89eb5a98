// The building templates and effect templates that ship in assets/, loaded as the game loads them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "game/GameLayers.h"
#include "game/bricks/Brick.h"
#include "game/bricks/BricksComponents.h"
#include "game/building/AnimationObject.h"
#include "game/building/Build.h"
#include "game/building/BuildingComponents.h"
#include "game/building/EffectsManager.h"
#include "game/building/ParticleBurst.h"
#include "platform/animation/AnimationComponents.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/RigidBody.h"
#include "support/TempFolder.h"

namespace {

// The shipped templates name their components by type, so these types have to be in the global
// registry before a template is instantiated. Each test that places a template calls this first.
void RegisterAll() {
  ComponentRegistry& r = ComponentRegistry::Global();
  RegisterPhysicsComponents(r);
  RegisterAnimationComponents(r);
  RegisterBricksComponents(r);
  RegisterBuildingComponents(r);
}

struct Landmark {
  const char* file;
  // A pointer to the flag that must be set for this file, so one loop can check a different field
  // for each landmark.
  bool AnimationObject::*kind;
};
const Landmark kLandmarks[] = {
    {"templates/rocket.tpl.json", &AnimationObject::isRocket},
    {"templates/lighthouse.tpl.json", &AnimationObject::isLighthouse},
    {"templates/phone.tpl.json", &AnimationObject::isPhone},
    {"templates/moai.tpl.json", &AnimationObject::isMoai},
};

// Loads a template and puts one instance into a new scene with the template's own rotation. The
// caller must have set the asset root, because the file name is relative to it. The returned
// object belongs to the engine, so it must not be used after the engine is gone.
GameObject* Place(Engine& e, const std::string& file, Vector3 at = {}) {
  auto tpl = e.assets.LoadTemplate(file);
  GameObject* site = nullptr;
  e.LoadSceneBuiltBy("Test", [&](Engine& en) { site = en.Instantiate(*tpl, at, tpl->Rotation()); });
  return site;
}

}  // namespace

TEST(ShippedBuildings, EachIsASiteOfFortyToSeventyHiddenBlocksLowestFirst) {
  RegisterAll();
  // These tallies run across the four templates. They are checked after the loop, because a single
  // template can't show that the different building modes all occur in the shipped set.
  int visibleMesh = 0, plain = 0, dropPoint = 0, dropDown = 0, noDrop = 0;
  for (const Landmark& l : kLandmarks) {
    SCOPED_TRACE(l.file);
    Engine e;
    e.assets.root = BRICKYARD_ASSETS_DIR;
    GameLayers::Apply(e);
    GameObject* site = Place(e, l.file);
    Build* build = site->GetComponent<Build>();
    ASSERT_NE(build, nullptr);
    EXPECT_GE(build->SlotCount(), 40);  // enough for three round targets of a few blocks each
    EXPECT_LE(build->SlotCount(), 70);  // beyond this a level outlasts a casual sitting
    // A shipped site has to start unbuilt: the next slot is the first one and no block has been
    // delivered yet.
    EXPECT_EQ(build->indexBrick, 0);
    EXPECT_TRUE(build->blocks.empty());

    // Starts far below any block here, so the first slot passes the height comparison.
    float lastY = -1e9f;
    std::set<GameObject*> seen;
    for (const BuildBlock& slot : build->buildBlocks) {
      GameObject* b = slot.gm.Get();
      ASSERT_NE(b, nullptr);
      // insert reports false for an object already in the set, which catches two slots that point
      // to the same block. The set is used again below to show that effects and the drop point are
      // not slots.
      EXPECT_TRUE(seen.insert(b).second) << "one slot per block";
      EXPECT_EQ(b->transform->GetParent(), site->transform) << b->name << " is a direct child";
      EXPECT_FALSE(b->ActiveSelf()) << b->name << " starts hidden";
      EXPECT_TRUE(Vector3::ApproxEqual(slot.pos, b->transform->GetLocalPosition()));
      const float y = b->transform->GetPosition().y;
      // Equal heights are allowed, as blocks of one layer share a height; only a step down breaks
      // the bottom-up order.
      EXPECT_GE(y, lastY) << b->name << " is lower than the slot before it";
      lastY = y;
      EXPECT_NE(b->GetComponent<MeshRenderer>(), nullptr);
      // ASSERT rather than EXPECT, because the next line dereferences the component and a missing
      // one would crash the run.
      ASSERT_NE(b->GetComponent<RigidBody>(), nullptr);
      EXPECT_TRUE(b->GetComponent<RigidBody>()->isKinematic);
      ASSERT_NE(b->GetComponent<BoxCollider>(), nullptr);
      ASSERT_NE(b->GetComponent<Brick>(), nullptr);
      EXPECT_TRUE(b->GetComponent<Brick>()->isBuild);
      EXPECT_EQ(b->layer, GameLayers::BrickBuild);
    }

    BoxCollider* volume = site->GetComponent<BoxCollider>();
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->isTrigger) << "deliveries come through a trigger volume";

    AnimationObject* show = site->GetComponent<AnimationObject>();
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->*l.kind);
    // The flags add up as 0 or 1 each, so a sum of 1 means that exactly one kind is set. With the
    // line above, that one must be the kind expected for this file.
    EXPECT_EQ(show->isRocket + show->isLighthouse + show->isPhone + show->isMoai, 1);
    EXPECT_FALSE(show->fx.empty());
    for (auto& fx : show->fx) {
      ASSERT_TRUE(fx);
      EXPECT_FALSE(fx->ActiveSelf()) << fx->name << " starts hidden";
      // If an effect object were also a slot, building would reveal it before the show does.
      EXPECT_EQ(seen.count(fx.Get()), 0u) << fx->name << " is no slot";
    }
    // Only these two kinds need an animator, since their show works by enabling it; the rocket and
    // the lighthouse leave it alone.
    if (show->isPhone || show->isMoai) {
      ASSERT_TRUE(show->animator);
      EXPECT_FALSE(show->animator->IsEnabled()) << "the show starts the animator";
    }

    if (build->dropIsPoint) {
      ++dropPoint;
      ASSERT_TRUE(build->pointDropBlock);
      // The drop point only marks a place, so it must not be counted as a block to be built.
      EXPECT_EQ(seen.count(build->pointDropBlock->gameObject), 0u);
    }
    if (build->dropIsDown) ++dropDown;
    // Neither flag set is a valid third mode, counted so that the checks below can require it too.
    if (!build->dropIsPoint && !build->dropIsDown) ++noDrop;
    (build->isVisibleMeshesMod ? visibleMesh : plain)++;
  }
  // At least one shipped building must use each mode. With four files, visibleMesh and plain
  // always add up to 4 when the loop completes.
  EXPECT_GT(visibleMesh, 0);
  EXPECT_GT(plain, 0);
  EXPECT_GT(dropPoint, 0);
  EXPECT_GT(dropDown, 0);
  EXPECT_GT(noDrop, 0);
}

TEST(ShippedBuildings, TheRocketShowLiftsTheRocketWithItsFlames) {
  RegisterAll();
  Engine e;
  e.assets.root = BRICKYARD_ASSETS_DIR;
  GameLayers::Apply(e);
  GameObject* site = Place(e, "templates/rocket.tpl.json", {4, 0, 6});
  AnimationObject* show = site->GetComponent<AnimationObject>();
  show->ActivateAnimation();
  // Just over the three seconds that the rise takes.
  e.Simulate(3.1f);
  EXPECT_TRUE(Vector3::ApproxEqual(site->transform->GetPosition(), {4, 20, 6}));
  // ActiveInHierarchy also needs the parents to be active, so this fails if the site itself were
  // hidden after the lift.
  for (auto& fx : show->fx) EXPECT_TRUE(fx->ActiveInHierarchy()) << fx->name;
}

// Runs the editor's fill command on a copy of each template and compares the bytes with the
// shipped file. A difference means that the stored slots no longer match the blocks, or that the
// file is not in the form the editor writes.
TEST(ShippedBuildings, FillingAShippedTemplateAgainChangesNothing) {
  namespace fs = std::filesystem;
  TempFolder folder("shipped");
  ASSERT_FALSE(folder.Path().empty());
  const std::string& dir = folder.Path();
  for (const Landmark& l : kLandmarks) {
    SCOPED_TRACE(l.file);
    // Keeps only the last part of the name, so templates/rocket.tpl.json is copied to
    // rocket.tpl.json directly in the temporary folder and the shipped file is not edited.
    const std::string copy = dir + "/" + fs::path(l.file).filename().string();
    fs::copy_file(std::string(BRICKYARD_ASSETS_DIR) + "/" + l.file, copy);
    std::string cmd = std::string(BRICKYARD_EDIT_BIN) + " fill '" + copy + "' >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    // The value from system is a wait status, and WEXITSTATUS means something only after a normal
    // exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream a(std::string(BRICKYARD_ASSETS_DIR) + "/" + l.file), b(copy);
    std::stringstream sa, sb;
    sa << a.rdbuf();
    sb << b.rdbuf();
    EXPECT_EQ(sa.str(), sb.str());
  }
}

TEST(ShippedEffects, TheManagerObjectSpawnsEachEffectFromItsTemplate) {
  RegisterAll();
  Engine e;
  e.assets.root = BRICKYARD_ASSETS_DIR;
  GameLayers::Apply(e);
  Place(e, "templates/effects_manager.tpl.json");
  // Placing the manager's template has to set Instance, which the three calls below go through.
  ASSERT_TRUE(EffectsManager::Instance);
  EffectsManager::Instance->SpawnHit({0, 0, 0});
  EffectsManager::Instance->SpawnExplosion({0, 0, 0});
  EffectsManager::Instance->SpawnWin({0, 0, 0});
  for (const char* name : {"FxHit", "FxExplosion", "FxWin"}) {
    GameObject* fx = e.FindByName(name);
    ASSERT_NE(fx, nullptr) << name;
    std::vector<ParticleBurst*> bursts;
    // Searches the children as well, because an effect may hold its bursts on child objects.
    fx->GetComponentsInChildren<ParticleBurst>(bursts);
    EXPECT_FALSE(bursts.empty()) << name;
    for (ParticleBurst* b : bursts) {
      EXPECT_GT(b->count, 0);
      EXPECT_GT(b->lifetime, 0.0f);
      // The kind is plain text in the template, so a misspelt one would load without complaint
      // from the compiler; this list is what catches it.
      EXPECT_TRUE(b->kind == "sparks" || b->kind == "debris" || b->kind == "confetti" || b->kind == "puff")
          << b->kind;
    }
  }
  // Past the five-second life of an effect, so the shipped templates must be cleaned up as well.
  e.Simulate(5.1f);
  for (const char* name : {"FxHit", "FxExplosion", "FxWin"}) EXPECT_EQ(e.FindByName(name), nullptr) << name;
}

// Code uses layer numbers while the layer file gives names, so the two must agree; changing a
// constant in GameLayers means changing the file as well.
TEST(ShippedLayers, TheLayerFileNamesTheLayersTheGameSetsByNumber) {
  Engine e;
  e.assets.root = BRICKYARD_ASSETS_DIR;
  ASSERT_TRUE(GameLayers::Apply(e));
  const std::pair<const char*, int> named[] = {{"Default", 0},
                                               {"Ground", GameLayers::Ground},
                                               {"Character", GameLayers::Character},
                                               {"Brick", GameLayers::Brick},
                                               {"BrickBuild", GameLayers::BrickBuild},
                                               {"Obstacle", GameLayers::Obstacle},
                                               {"Building", GameLayers::Building},
                                               {"Trigger", GameLayers::Trigger}};
  for (auto [name, layer] : named) EXPECT_EQ(e.layers.NameToLayer(name), layer) << name;
  // The navigation fields are bit masks: layer n is bit 1u << n. Exact equality means that an
  // extra layer fails as surely as a missing one.
  EXPECT_EQ(e.layers.navigationWalkable, 1u << GameLayers::Ground);
  EXPECT_EQ(e.layers.navigationIgnored,
            (1u << GameLayers::Character) | (1u << GameLayers::Brick) | (1u << GameLayers::BrickBuild));
}
