#pragma once
// A small match made in code: the managers in the arena's order, a palette of four colours, the
// screens (banners, anchors, prompt, win and lose screens, four score panels), one plot per
// character and the characters themselves (the player's in slot 0, opponents in 1..3). Build
// templates are small: `slots` hidden blocks in a row, optionally a landmark with one effect object.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/bricks/BricksComponents.h"
#include "game/bricks/BricksField.h"
#include "game/bricks/ColorsController.h"
#include "game/bricks/ColorsInformation.h"
#include "game/bricks/PlayerInventory.h"
#include "game/building/Build.h"
#include "game/building/BuildingComponents.h"
#include "game/building/EffectsManager.h"
#include "game/characters/EnemyController.h"
#include "game/characters/PlayerController.h"
#include "game/match/LevelController.h"
#include "game/match/Scoreboard.h"
#include "game/match/UIManager.h"
#include "game/persistence/Data_LoaderController.h"
#include "game/services/AnalyticsManager.h"
#include "platform/core/CoreComponents.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/Template.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "services/RecordingAnalytics.h"
#include "support/TestPalette.h"

namespace match_test {

using namespace test_palette;

struct CharacterSetup {
  std::string name;
  Color color;
  int playerId = 0;  ///< slot 0 is the player's character (PlayerController); others are opponents
};

/// Player blue in slot 0, then red, green and yellow opponents; plots in the same order.
inline std::vector<CharacterSetup> FourCharacters() {
  return {{"Blue", kBlue, 0}, {"Red", kRed, 1}, {"Green", kGreen, 2}, {"Yellow", kYellow, 3}};
}

struct MatchOptions {
  int slots = 20;         ///< block slots of every build template
  int templates = 1;      ///< build templates, named Site0, Site1, ...
  bool landmark = false;  ///< templates carry an AnimationObject showing one effect object "Fx"
  std::vector<CharacterSetup> characters = FourCharacters();
};

/// Build template `index`: a Build with `slots` hidden blocks in a row, lowest first.
inline std::shared_ptr<Template> SiteTemplate(int index, int slots, bool landmark) {
  using nlohmann::json;
  json blocks = json::array(), children = json::array();
  for (int i = 0; i < slots; ++i) {
    std::string id = "b" + std::to_string(i);
    json pos = json::array({0.5f * static_cast<float>(i % 4), 0.35f * static_cast<float>(i / 4), 0});
    blocks.push_back({{"pos", pos}, {"rot", json::array({0, 0, 0})}, {"gm", {{"ref", id}}}});
    children.push_back({{"name", id},
                        {"id", id},
                        {"active", false},
                        {"position", pos},
                        {"components", json::array({{{"type", "MeshRenderer"}, {"mesh", "brick"}}})}});
  }
  json parts = json::array({{{"type", "Build"}, {"buildBlocks", blocks}}});
  if (landmark) {
    children.push_back({{"name", "Fx"}, {"id", "fx"}, {"active", false}});
    parts.push_back(
        {{"type", "AnimationObject"}, {"fx", json::array({{{"ref", "fx"}}})}, {"isLighthouse", true}});
  }
  json root = {{"name", "Site" + std::to_string(index)}, {"components", parts}, {"children", children}};
  return Template::FromJson(root, "templates/test_site" + std::to_string(index) + ".tpl.json");
}

inline std::shared_ptr<Template> PlainTemplate(const std::string& name) {
  return Template::FromJson(
      {{"name", name}, {"components", nlohmann::json::array({{{"type", "MeshRenderer"}}})}},
      "templates/test_" + name + ".tpl.json");
}

inline std::shared_ptr<Template> BrickTemplate() {
  return Template::FromJson(
      {{"name", "Brick"},
       {"components",
        nlohmann::json::array({{{"type", "MeshRenderer"}, {"mesh", "brick"}}, {{"type", "Brick"}}})}},
      "templates/test_brick.tpl.json");
}

class MatchScene {
 public:
  RecordingAnalytics analytics;  // before the engine: installed while the managers report
  Engine e;
  MatchOptions options;
  std::shared_ptr<ColorsInformation> palette;
  std::vector<std::shared_ptr<Template>> templates;

  LevelController* level = nullptr;
  UIManager* ui = nullptr;
  Scoreboard* board = nullptr;
  BricksField* field = nullptr;
  Text* levelBanner = nullptr;
  Text* roundBanner = nullptr;
  Transform* levelUp = nullptr;
  Transform* roundUp = nullptr;
  Transform* roundStart = nullptr;
  GameObject* tapToStart = nullptr;
  GameObject* winScreen = nullptr;
  GameObject* loseScreen = nullptr;
  std::vector<GameObject*> panels;
  std::vector<Ref<PlayerInventory>> characters;  ///< in creation order

  explicit MatchScene(MatchOptions o = {}) : options(std::move(o)) {
    RegisterCoreComponents(ComponentRegistry::Global());
    RegisterBricksComponents(ComponentRegistry::Global());
    RegisterBuildingComponents(ComponentRegistry::Global());
    e.random.InitState(11);
    e.runSeed = 11;
    palette = MakePalette();
    for (int i = 0; i < options.templates; ++i)
      templates.push_back(SiteTemplate(i, options.slots, options.landmark));
  }

  /// Loads the level (every object created and awake); `Step()` runs the first frame.
  void Load() {
    characters.clear();
    panels.clear();
    e.LoadSceneBuiltBy("Level1", [&](Engine& en) { Populate(en); });
  }
  /// Loads and runs the first frame (sites placed, level start reported).
  void Start() {
    Load();
    e.Step();
  }

  PlayerInventory* Character(int slot) const {
    for (const auto& c : characters)
      if (c && c->playerId == slot) return c.Get();
    return nullptr;
  }
  PlayerController* Player() const { return Character(0)->GetComponent<PlayerController>(); }
  EnemyController* Opponent(int slot) const { return Character(slot)->GetComponent<EnemyController>(); }
  ::Build* SiteOf(Color c) const {
    for (const auto& b : level->builds)
      if (b && b->_color == c) return b.Get();
    return nullptr;
  }
  /// Delivers `n` bricks for the character in `slot`, one credit after the other.
  void Credit(int slot, int n) {
    for (int i = 0; i < n; ++i) Character(slot)->Build();
  }
  /// Slots of the characters still in the match, in list order.
  std::vector<int> PlayersLeft() const {
    std::vector<int> out;
    for (const auto& p : level->players)
      if (p) out.push_back(p->playerId);
    return out;
  }
  std::vector<RecordingAnalytics::Event> Finishes() const { return analytics.Named("level_finish"); }

 private:
  void Populate(Engine& en) {
    // Managers in the arena's order: the level controller writes "levelCount" before the screens
    // write "level".
    level = en.CreateObject("LevelController")->AddComponent<LevelController>();
    ui = en.CreateObject("UIManager")->AddComponent<UIManager>();
    board = en.CreateObject("Scoreboard")->AddComponent<Scoreboard>();
    field = en.CreateObject("BricksField")->AddComponent<BricksField>();
    field->_colorsInformation = palette;
    field->_brickPrefab = BrickTemplate();
    en.CreateObject("ColorsController")->AddComponent<ColorsController>()->_colorsInformation = palette;
    auto* fx = en.CreateObject("EffectsManager")->AddComponent<EffectsManager>();
    fx->prefabFxHit = PlainTemplate("FxHit");
    fx->prefabFxExplosion = PlainTemplate("FxExplosion");
    fx->prefabFxWin = PlainTemplate("FxWin");
    en.CreateObject("AnalyticsManager")->AddComponent<AnalyticsManager>();

    // Screens.
    auto anchor = [&](const char* name, Vector3 pos, Vector3 scale) {
      Transform* t = en.CreateObject(name)->transform;
      t->SetPosition(pos);
      t->SetLocalScale(scale);
      return t;
    };
    levelUp = anchor("LevelUp", {540, 1800, 0}, {0.6f, 0.6f, 0.6f});
    roundUp = anchor("RoundUp", {540, 1700, 0}, {0.5f, 0.5f, 0.5f});
    roundStart = anchor("RoundStart", {540, 1100, 0}, {1.2f, 1.2f, 1.2f});
    levelBanner = en.CreateObject("LevelBanner")->AddComponent<Text>();
    levelBanner->transform->SetPosition({540, 1200, 0});
    roundBanner = en.CreateObject("RoundBanner")->AddComponent<Text>();
    roundBanner->text = "ROUND 1/3";
    roundBanner->transform->SetPosition({540, 1000, 0});
    tapToStart = en.CreateObject("TapToStart");
    winScreen = en.CreateObject("Win");
    winScreen->SetActive(false);
    loseScreen = en.CreateObject("Lose");
    loseScreen->SetActive(false);
    ui->level = Ref<Text>(levelBanner);
    ui->round = Ref<Text>(roundBanner);
    ui->levelUp = Ref<Transform>(levelUp);
    ui->roundUp = Ref<Transform>(roundUp);
    ui->roundStart = Ref<Transform>(roundStart);
    ui->tapToStart = Ref<GameObject>(tapToStart);
    ui->win = Ref<GameObject>(winScreen);
    ui->lose = Ref<GameObject>(loseScreen);

    // Score panels and podium anchors.
    board->spriteDisablePlayer = "cross";
    for (size_t i = 0; i < 4; ++i) {
      GameObject* panel = en.CreateObject("Panel" + std::to_string(i));
      panel->AddComponent<Image>()->sprite = "panel";
      en.CreateObject("Count", panel->transform)->AddComponent<Text>();
      std::string name =
          i < options.characters.size() ? options.characters[i].name : "Slot" + std::to_string(i);
      en.CreateObject("Name", panel->transform)->AddComponent<Text>()->text = name;
      en.CreateObject("Disable", panel->transform)->SetActive(false);
      panels.push_back(panel);
      board->playerScores.emplace_back(panel);
      GameObject* podium = en.CreateObject("Podium" + std::to_string(i));
      podium->transform->SetPosition({120, 1500 - 110 * static_cast<float>(i), 7});
      board->podiumTransforms.emplace_back(podium);
    }

    // Plots and characters.
    level->prefabBuilds = templates;
    for (size_t i = 0; i < options.characters.size(); ++i) {
      const CharacterSetup& setup = options.characters[i];
      GameObject* spawn = en.CreateObject("Spawn" + setup.name);
      spawn->transform->SetPosition({-15 + 10 * static_cast<float>(i), 0, 12});
      level->platforms.push_back(
          Platform{Ref<GameObject>(spawn), Material::Create("Plot" + setup.name, setup.color)});
    }
    for (const CharacterSetup& setup : options.characters) {
      GameObject* o = en.CreateObject(setup.name);
      o->transform->SetPosition({static_cast<float>(setup.playerId) * 3, 0, 0});
      auto* body = o->AddComponent<MeshRenderer>();
      body->mesh = "character";
      body->SetMaterial(Material::Create(setup.name + "Body", setup.color));
      GameObject* tower = en.CreateObject("Tower", o->transform);
      tower->transform->SetLocalPosition({0, 1, -0.5f});
      auto* inv = o->AddComponent<PlayerInventory>();
      inv->_playerRenderer = Ref<MeshRenderer>(body);
      inv->_bricksTowerTransform = Ref<Transform>(tower->transform);
      inv->playerId = setup.playerId;
      if (setup.playerId == 0)
        o->AddComponent<PlayerController>();
      else
        o->AddComponent<EnemyController>();
      characters.emplace_back(inv);
    }
  }
};

/// Every match test starts from an empty in-memory store and leaves one behind.
class MatchTest : public ::testing::Test {
 protected:
  void SetUp() override { Data_LoaderController::Attach(nullptr); }
  void TearDown() override { Data_LoaderController::Attach(nullptr); }
};

}  // namespace match_test
