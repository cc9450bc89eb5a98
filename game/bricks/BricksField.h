#pragma once
#include <memory>
#include <vector>

#include "game/bricks/Brick.h"
#include "game/bricks/ColorsInformation.h"
#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/InstanceSlot.h"
#include "platform/core/Material.h"
#include "platform/core/Reflection.h"
#include "platform/core/Template.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

class PlayerInventory;

/// One cell of the field.
struct ItemBrick {
  Ref<Brick> brick;  ///< brick lying on the cell; null (or destroyed) when empty
  Vector3 pos;       ///< cell position in the field's local space, fixed at lay-out

  static void Describe(TypeBuilder<ItemBrick>& t) {
    t.Field("brick", &ItemBrick::brick).Field("pos", &ItemBrick::pos);
  }
};

/// Quota of one field colour.
struct ColorBrick {
  int countColor = 0;                  ///< bricks of this colour the field may still place
  std::shared_ptr<Material> material;  ///< palette material; its colour is the quota's colour

  static void Describe(TypeBuilder<ColorBrick>& t) {
    t.Field("countColor", &ColorBrick::countColor).Field("material", &ColorBrick::material);
  }
};

/// The arena's field of collectable bricks: a grid of cells two units apart, filled at creation
/// in the four field colours against per-colour quotas and refilled after deliveries.
class BricksField : public Component {
  BY_COMPONENT("BricksField")

 public:
  static inline InstanceSlot<BricksField> Instance;

  std::shared_ptr<ColorsInformation> _colorsInformation;  ///< first four materials = field colours
  Vector2 _size;                           ///< extent along local x and z [units]; made even by Init
  std::shared_ptr<Template> _brickPrefab;  ///< template of every field brick
  std::vector<ItemBrick> itemBricks;       ///< cells in lay-out order
  std::vector<ColorBrick> colorBricks;     ///< quotas in palette order
  std::vector<ItemBrick*> emptyCells;      ///< Respawn's list of free cells, kept for its storage
  RecyclerCounts brickBlocks;              ///< recycled blocks one brick took at lay-out

  /// Registers the instance and lays the field out.
  void Awake() override;

  /// Sets aside recycled blocks for the first refills of play.
  void Start() override;
  /// Lays the field out: even size, grid, quotas, then a brick on every cell.
  void Init();
  /// World position of a random cell's brick (up to four draws, any colour); zero after four
  /// empty draws or on a field without cells.
  Vector3 GetPoint(::Color color);
  /// Listener of Brick::OnPickUp: hands the brick to the character's stack and frees its cell.
  void PickUpBrick(Brick* brick, PlayerInventory* playerInventory);
  /// Refill after a delivery of `count` bricks of colour `col`: places ceil(N/2) of the N owed.
  void Respawn(::Color col, int count);
  /// Removes every field brick of a colour (carried and loose bricks are not touched).
  void DestroyBrickColor(::Color color);

  static constexpr float kCellSpacing = 2.0f;  ///< [units]
  static constexpr float kMaxSide = 256.0f;    ///< largest field side Init accepts [units]
  static constexpr size_t kSpareBricks = 16;   ///< bricks' worth of recycled blocks set aside at lay-out

  static void Describe(TypeBuilder<BricksField>& t) {
    t.Field("_colorsInformation", &BricksField::_colorsInformation)
        .Field("_size", &BricksField::_size)
        .Field("_brickPrefab", &BricksField::_brickPrefab)
        .Field("itemBricks", &BricksField::itemBricks)
        .Field("colorBricks", &BricksField::colorBricks);
  }

 private:
  std::shared_ptr<Material> GetMaterial();
  void CreateField();
  void ClearField();
  void RemoveBrick(Brick* brick);
  /// New brick from the template under the field at local `pos`.
  Brick* SpawnBrick(Vector3 pos);
};
