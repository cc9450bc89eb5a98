/*
 * Checks how Build::Fill turns the objects below a site into an ordered list of slots. Site owns
 * the engine and adds child blocks under the Build object, which has to exist before the first
 * block is made. Each test then calls Fill and compares the slot names, lowest world height first,
 * along with the stored local position and the hidden state of the blocks.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/building/Build.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"

namespace {

struct Site {
  Engine e;
  Build* build = nullptr;
  std::vector<GameObject*> blocks;
  GameObject* Block(const std::string& name, Vector3 localPos, Vector3 euler = {}) {
    GameObject* b = e.CreateObject(name, build->transform);
    b->transform->SetLocalPosition(localPos);
    b->transform->SetLocalEulerAngles(euler);
    blocks.push_back(b);
    return b;
  }
};

std::vector<std::string> SlotNames(const Build& b) {
  std::vector<std::string> out;
  for (auto& s : b.buildBlocks) out.push_back(s.gm ? s.gm->name : "<none>");
  return out;
}

}  // namespace

TEST(Fill, ThreeLayersBottomFirstAndHierarchyOrderWithinAHeight) {
  Site s;
  s.e.LoadSceneBuiltBy("Test", [&](Engine& en) {
    GameObject* root = en.CreateObject("Site");
    root->transform->SetPosition({5, 2, 0});  // slots are local: the site's own place does not matter
    s.build = root->AddComponent<Build>();
    // Written top layer first and shuffled, so neither creation order nor names give the answer.
    s.Block("top_a", {0, 2, 0});
    s.Block("mid_a", {1, 1, 0}, {0, 90, 0});
    s.Block("low_a", {0, 0, 0});
    s.Block("top_b", {1, 2, 1});
    s.Block("low_b", {1, 0, 1});
    s.Block("mid_b", {0, 1, 1});
    s.Block("low_c", {2, 0, 0});
  });
  s.build->Fill();
  EXPECT_EQ(SlotNames(*s.build),
            (std::vector<std::string>{"low_a", "low_b", "low_c", "mid_a", "mid_b", "top_a", "top_b"}));
  // Index 3 is mid_a, since the three low blocks take 0 to 2. It is the one turned block, so it
  // also shows that the turn is stored.
  const BuildBlock& mid = s.build->buildBlocks[3];
  EXPECT_TRUE(Vector3::ApproxEqual(mid.pos, {1, 1, 0}));
  EXPECT_TRUE(Vector3::ApproxEqual(mid.rot, {0, 90, 0}, 1e-3f));
  for (GameObject* b : s.blocks) EXPECT_FALSE(b->ActiveSelf()) << b->name << " left visible";
}

TEST(Fill, HiddenObjectsAndTheirChildrenAreNoSlotsAndGrandchildrenAre) {
  Site s;
  s.e.LoadSceneBuiltBy("Test", [&](Engine& en) {
    s.build = en.CreateObject("Site")->AddComponent<Build>();
    GameObject* fx = s.Block("fx", {0, 5, 0});
    en.CreateObject("flame", fx->transform);
    // Only fx is switched off; flame has to be left out because its parent is hidden.
    fx->SetActive(false);
    GameObject* group = s.Block("group", {0, 1, 0});
    GameObject* inner = en.CreateObject("inner", group->transform);
    inner->transform->SetLocalPosition({0, -1, 0});  // world height 0
  });
  s.build->buildBlocks.push_back({});  // an old list is replaced, not extended
  s.build->Fill();
  // inner stands at 1 - 1 = 0 in the world and group at 1, so a child can come before its parent.
  EXPECT_EQ(SlotNames(*s.build), (std::vector<std::string>{"inner", "group"}));
  EXPECT_TRUE(Vector3::ApproxEqual(s.build->buildBlocks[0].pos, {0, -1, 0}))
      << "pos is local to the block's parent";
}
