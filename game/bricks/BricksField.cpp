#include "game/bricks/BricksField.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "game/bricks/PlayerInventory.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"

namespace {
// A cell is empty when it holds no brick or its brick is on its way out.
bool Holds(const ItemBrick& cell) {
  Brick* b = cell.brick.Get();
  return b && !b->gameObject->IsPendingDestroy() && !b->gameObject->IsDestroyed();
}

// Grid coordinates a, a + 2, ... while below b, with a and b truncated toward zero. So a size of
// 10 gives -5 .. 3: the grid is not centred on the field object.
std::vector<int> Coordinates(float size) {
  int64_t a = Mathf::TruncToInt(static_cast<double>(size * -0.5f));
  int64_t b = Mathf::TruncToInt(static_cast<double>(size * 0.5f));
  std::vector<int> out;
  for (int64_t x = a; x < b; x += 2) out.push_back(static_cast<int>(x));
  return out;
}
}  // namespace

void BricksField::Awake() {
  Instance = Ref<BricksField>(this);
  Init();
}

void BricksField::Start() {
  // Room for a few deliveries' refills, set aside once the scene has loaded (what the load makes
  // after the field would take it first): the first refills of play find it, later ones take
  // what delivered bricks gave back.
  Recycler::Reserve(brickBlocks, kSpareBricks);
}

void BricksField::Init() {
  // A mistyped size would lay out millions of bricks and stall the load: each side is held to
  // what an arena can show, and a size that is not a number counts as none.
  auto bounded = [](float side) { return std::isnan(side) ? 0.0f : std::clamp(side, -kMaxSide, kMaxSide); };
  if (const Vector2 held{bounded(_size.x), bounded(_size.y)}; held.x != _size.x || held.y != _size.y) {
    Log::Error("BricksField: _size (" + std::to_string(_size.x) + ", " + std::to_string(_size.y) +
               ") is out of range; each side is at most " + std::to_string(static_cast<int>(kMaxSide)));
    _size = held;
  }
  if (std::fmod(_size.x, 2.0f) != 0.0f) _size.x -= 1.0f;
  if (std::fmod(_size.y, 2.0f) != 0.0f) _size.y -= 1.0f;
  const size_t cells = Coordinates(_size.x).size() * Coordinates(_size.y).size();
  // Ceiling in 32-bit float: 25 cells give 7, 12 give 3. The quotas add up to at least the
  // number of cells, so lay-out never runs dry; the surplus stays owed to its colours.
  const int quota = Mathf::TruncToInt(static_cast<double>(std::ceil(static_cast<float>(cells) * 0.25f)));
  // A field read back from a scene dump carries its old quotas; lay-out starts them afresh.
  colorBricks.clear();
  for (size_t i = 0; i < 4; ++i) {
    std::shared_ptr<Material> m;
    if (_colorsInformation && i < _colorsInformation->materials.size()) m = _colorsInformation->materials[i];
    colorBricks.push_back(ColorBrick{quota, m});
  }
  ClearField();
  CreateField();
}

void BricksField::ClearField() {
  for (ItemBrick& cell : itemBricks)
    if (Brick* b = cell.brick.Get()) GetEngine().Destroy(b->gameObject);
  itemBricks.clear();
}

void BricksField::CreateField() {
  const std::vector<int> columns = Coordinates(_size.x);
  const std::vector<int> rows = Coordinates(_size.y);
  emptyCells.reserve(columns.size() * rows.size());
  // What the first brick takes from the recycled blocks tells what a refill will take (Start).
  std::optional<RecyclerTally> firstBrick(std::in_place);
  for (int x : columns) {
    for (int z : rows) {
      std::shared_ptr<Material> m = GetMaterial();
      if (!m) return;
      Brick* brick = SpawnBrick(Vector3(static_cast<float>(x), 0.0f, static_cast<float>(z)));
      if (!brick) return;
      brick->Init(m->color, m);
      brick->OnPickUp.Add(this, &BricksField::PickUpBrick);
      itemBricks.push_back(ItemBrick{Ref<Brick>(brick), brick->transform->GetLocalPosition()});
      if (firstBrick) {
        brickBlocks = firstBrick->Counts();
        firstBrick.reset();
      }
    }
  }
}

Brick* BricksField::SpawnBrick(Vector3 pos) {
  if (!_brickPrefab) return nullptr;
  const Template& tpl = *_brickPrefab;
  // Created at its final world spot (bodies are cheapest to add where they stay), then parented
  // under the field keeping the template's world orientation and scale.
  GameObject* o = GetEngine().Instantiate(tpl, transform->TransformPoint(pos), tpl.Rotation(), nullptr);
  o->transform->SetParent(transform, true);
  o->transform->SetLocalPosition(pos);
  Brick* brick = o->GetComponent<Brick>();
  if (!brick) GetEngine().Destroy(o);
  return brick;
}

std::shared_ptr<Material> BricksField::GetMaterial() {
  std::vector<ColorBrick*> candidates;
  for (ColorBrick& c : colorBricks)
    if (c.countColor > 0) candidates.push_back(&c);
  if (candidates.empty()) return nullptr;
  ColorBrick* chosen =
      candidates[static_cast<size_t>(GetEngine().random.Range(0, static_cast<int>(candidates.size())))];
  chosen->countColor -= 1;
  return chosen->material;
}

Vector3 BricksField::GetPoint(::Color /*color*/) {
  // The colour does not narrow the choice: opponents are drawn into the field, and they pick up
  // whatever of theirs they touch on the way.
  const int n = static_cast<int>(itemBricks.size());
  if (n == 0) return Vector3::Zero();
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ItemBrick& cell = itemBricks[static_cast<size_t>(GetEngine().random.Range(0, n))];
    if (Holds(cell)) return cell.brick->transform->GetPosition();
  }
  return Vector3::Zero();
}

void BricksField::PickUpBrick(Brick* brick, PlayerInventory* playerInventory) {
  // Detach first: a carried brick must not answer contacts.
  if (brick) brick->OnPickUp.Remove(this, &BricksField::PickUpBrick);
  if (playerInventory) playerInventory->AddBrick(brick);
  RemoveBrick(brick);
}

void BricksField::RemoveBrick(Brick* brick) {
  if (!brick) return;
  for (ItemBrick& cell : itemBricks)
    if (cell.brick.Get() == brick) cell.brick.Reset();
}

void BricksField::DestroyBrickColor(::Color color) {
  for (ItemBrick& cell : itemBricks) {
    if (!Holds(cell) || !(cell.brick->Color() == color)) continue;
    GetEngine().Destroy(cell.brick->gameObject);
    cell.brick.Reset();
  }
}

void BricksField::Respawn(::Color col, int count) {
  if (count < 1) return;
  ColorBrick* entry = nullptr;
  for (ColorBrick& c : colorBricks)
    if (c.material && c.material->color == col) {
      entry = &c;
      break;
    }
  if (!entry) return;
  // Saturating: a quota cannot wrap around however much is delivered.
  entry->countColor = count > std::numeric_limits<int>::max() - entry->countColor
                          ? std::numeric_limits<int>::max()
                          : entry->countColor + count;
  if (entry->countColor < 1) return;
  // The loop compares the placed count with the shrinking quota, so of N owed it places
  // ceil(N / 2) and leaves the rest owed for later deliveries of this colour.
  int i = 0;
  do {
    std::vector<ItemBrick*>& empty = emptyCells;
    empty.clear();
    for (ItemBrick& cell : itemBricks)
      if (!Holds(cell)) empty.push_back(&cell);
    if (empty.empty()) return;  // no room: the rest stays owed
    ItemBrick* cell = empty[static_cast<size_t>(GetEngine().random.Range(0, static_cast<int>(empty.size())))];
    Brick* brick = SpawnBrick(cell->pos);
    if (!brick) return;
    brick->Init(col, entry->material);
    brick->OnPickUp.Add(this, &BricksField::PickUpBrick);
    cell->brick = Ref<Brick>(brick);
    entry->countColor -= 1;
    i += 1;
  } while (i < entry->countColor);
}
