#pragma once
// A small arena made in code: a palette (red, blue, green, yellow; player blue; grey default), a
// palette service, a brick field and characters with a stack anchor and a body material.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/bricks/Brick.h"
#include "game/bricks/BricksComponents.h"
#include "game/bricks/BricksField.h"
#include "game/bricks/ColorsController.h"
#include "game/bricks/ColorsInformation.h"
#include "game/bricks/PlayerInventory.h"
#include "platform/core/CoreComponents.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Template.h"
#include "support/TestPalette.h"

namespace bricks_test {

using namespace test_palette;
inline const Color kWhite{1, 1, 1, 1};

/// A brick template with a renderer, a trail and the Brick part (extra parts appended).
inline std::shared_ptr<Template> MakeBrickTemplate(nlohmann::json extraParts = nlohmann::json::array()) {
  nlohmann::json parts = nlohmann::json::array();
  parts.push_back({{"type", "MeshRenderer"}, {"mesh", "brick"}});
  for (auto& p : extraParts) parts.push_back(p);
  parts.push_back({{"type", "TrailRenderer"}});
  parts.push_back({{"type", "Brick"}, {"trailRenderers", nlohmann::json::array({{{"ref", "brick"}}})}});
  nlohmann::json root = {{"name", "Brick"}, {"id", "brick"}, {"components", parts}};
  return Template::FromJson(root, "templates/test_brick.tpl.json");
}

struct CharacterSetup {
  std::string name;
  Color color;
  int playerId = 0;
  Vector3 position;
};

class BricksScene {
 public:
  Engine e;
  std::shared_ptr<ColorsInformation> palette = MakePalette();
  std::shared_ptr<Template> brickTemplate;
  ColorsController* colors = nullptr;
  BricksField* field = nullptr;

  explicit BricksScene(uint64_t seed = 7, nlohmann::json extraBrickParts = nlohmann::json::array()) {
    RegisterCoreComponents(ComponentRegistry::Global());
    RegisterBricksComponents(ComponentRegistry::Global());
    e.random.InitState(seed);
    e.runSeed = seed;
    brickTemplate = MakeBrickTemplate(std::move(extraBrickParts));
  }

  /// Loads a scene with the palette service and a field of `size` at `fieldPosition`; `more` adds
  /// objects in the same batch (they wake with the scene).
  void Load(Vector2 size, Vector3 fieldPosition = {}, const std::function<void(Engine&)>& more = {}) {
    e.LoadSceneBuiltBy("Test", [&](Engine& en) {
      GameObject* c = en.CreateObject("Colors");
      colors = c->AddComponent<ColorsController>();
      colors->_colorsInformation = palette;
      GameObject* f = en.CreateObject("Field");
      f->transform->SetPosition(fieldPosition);
      field = f->AddComponent<BricksField>();
      field->_colorsInformation = palette;
      field->_size = size;
      field->_brickPrefab = brickTemplate;
      if (more) more(en);
    });
  }

  /// A character: body renderer with its own material of `color`, a stack anchor 1 unit up.
  PlayerInventory* AddCharacter(const CharacterSetup& setup) {
    GameObject* o = e.CreateObject(setup.name);
    o->transform->SetPosition(setup.position);
    auto* body = o->AddComponent<MeshRenderer>();
    body->mesh = "character";
    body->SetMaterial(Material::Create(setup.name + "Body", setup.color));
    GameObject* anchor = e.CreateObject(setup.name + "Tower", o->transform);
    anchor->transform->SetLocalPosition({0, 1, -0.5f});
    auto* inv = o->AddComponent<PlayerInventory>();
    inv->_playerRenderer = Ref<MeshRenderer>(body);
    inv->_bricksTowerTransform = Ref<Transform>(anchor->transform);
    inv->playerId = setup.playerId;
    return inv;
  }

  /// Field bricks (cells holding a live brick) of a colour.
  int FieldCount(Color c) const {
    int n = 0;
    for (const ItemBrick& cell : field->itemBricks)
      if (cell.brick && !cell.brick->gameObject->IsPendingDestroy() && cell.brick->Color() == c) ++n;
    return n;
  }
  int FullCells() const {
    int n = 0;
    for (const ItemBrick& cell : field->itemBricks)
      if (cell.brick && !cell.brick->gameObject->IsPendingDestroy()) ++n;
    return n;
  }
  /// First field brick of a colour, or null.
  Brick* FieldBrick(Color c) const {
    for (const ItemBrick& cell : field->itemBricks)
      if (cell.brick && !cell.brick->gameObject->IsPendingDestroy() && cell.brick->Color() == c)
        return cell.brick.Get();
    return nullptr;
  }
  /// Empties every cell (the bricks go at the end of the frame).
  void EmptyField() {
    for (Color c : {kRed, kBlue, kGreen, kYellow}) field->DestroyBrickColor(c);
  }
  int Quota(Color c) const {
    for (const ColorBrick& q : field->colorBricks)
      if (q.material && q.material->color == c) return q.countColor;
    return -1;
  }
  void SetQuota(Color c, int value) {
    for (ColorBrick& q : field->colorBricks)
      if (q.material && q.material->color == c) q.countColor = value;
  }
};

}  // namespace bricks_test
