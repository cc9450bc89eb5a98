#include "game/building/Build.h"

#include <algorithm>

#include "game/GameLayers.h"
#include "game/bricks/Brick.h"
#include "game/bricks/BricksField.h"
#include "game/bricks/PlayerInventory.h"
#include "game/building/EffectsManager.h"
#include "game/match/MatchEvents.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/Recycler.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

namespace {

constexpr float kExplosionForce = 500.0f;  ///< push on every demolished block
constexpr float kExplosionRadius = 50.0f;  ///< [units]
constexpr float kDropDownWait = 0.5f;      ///< after dropping the bricks where they are [s]
constexpr float kAutoBuildDepth = 5.0f;    ///< auto-built bricks rise from this far below [units]
constexpr float kDropPointLift = 1.0f;     ///< thrown bricks end this far above the drop point [units]

/// Lands a brick in its slot: it stays there.
void SetKinematic(GameObject* o) {
  if (RigidBody* body = o->GetComponent<RigidBody>()) {
    body->isKinematic = true;
    body->isGuided = false;
  }
}

/// A loose brick flying into its slot goes where its tweens put it: it shoves loose bricks on
/// the way, while the slot's neighbours and the ground cannot push it.
void SetGuided(GameObject* o) {
  if (RigidBody* body = o->GetComponent<RigidBody>(); body && !body->isKinematic) body->isGuided = true;
}

/// Loose: dynamic body, solid collider.
void MakeLoose(GameObject* o) {
  if (RigidBody* body = o->GetComponent<RigidBody>()) body->isKinematic = false;
  o->ForEachComponent<Collider>([](Collider& c) { c.isTrigger = false; });
}

Vector3 SlotEuler(const BuildBlock& slot) {
  return {slot.rot.x, slot.rot.y - 90.0f, slot.rot.z};
}

}  // namespace

void Build::Describe(TypeBuilder<Build>& t) {
  t.Field("_color", &Build::_color)
      .Field("buildBlocks", &Build::buildBlocks)
      .Field("pointDropBlock", &Build::pointDropBlock)
      .Field("bricks", &Build::bricks)
      .Field("blocks", &Build::blocks)
      .Field("indexBrick", &Build::indexBrick)
      .Field("dropIsDown", &Build::dropIsDown)
      .Field("dropIsPoint", &Build::dropIsPoint)
      .Field("isPhysics", &Build::isPhysics)
      .Field("isVisibleMeshesMod", &Build::isVisibleMeshesMod)
      .Field("isFx", &Build::isFx)
      .Method("Fill", &Build::Fill)
      .Method("Destructible", &Build::Destructible);
}

void Build::Start() {
  // A slot adds one entry per material shown (an auto-built one two) and one body.
  blocks.reserve(blocks.size() + 2 * buildBlocks.size());
  Physics::ReserveBodies(SlotCount());
  // A delivery hands its stack over, and delivered bricks ride on the site until they shrink away.
  bricks.reserve(PlayerInventory::kStackRoom);
  transform->ReserveChildren(transform->ChildCount() + SlotCount());
  // Each slot is shown by a sequence of its own, and a round's end shows many at once.
  Coroutine::ReserveLike(VisibleMesh(0, Ref<GameObject>(), -1, nullptr), static_cast<size_t>(SlotCount()));
  Coroutine::ReserveLike(Builder(nullptr), 8);  // deliveries arriving close together
  // Each delivery copies its stack into recycled storage of the stack's size: a block for each.
  for (int n = 1; n <= PlayerInventory::kStackRoom; ++n) {
    const size_t bytes = static_cast<size_t>(n) * sizeof(Ref<Brick>);
    Recycler::Reserve(bytes, Recycler::Waiting(bytes) + 1);
  }
  // A demolition settles every shown piece with a sequence of its own.
  for (const BuildBlock& slot : buildBlocks)
    if (GameObject* block = slot.gm.Get())
      if (Brick* brick = block->GetComponent<Brick>()) {
        Coroutine::ReserveLike(brick->DisablePhysics(), static_cast<size_t>(SlotCount()));
        break;
      }
}

bool Build::CheckColor(Color color) const {
  return color == _color;
}

void Build::OnTriggerEnter(Collider& other) {
  PlayerInventory* inventory = other.gameObject->GetComponent<PlayerInventory>();
  if (!inventory || !(inventory->Color() == _color)) return;
  inventory->HandOverBricks(bricks);
  StartCoroutine(Builder(inventory));
  if (BricksField::Instance)
    BricksField::Instance->Respawn(inventory->Color(), static_cast<int>(bricks.size()));
}

Coroutine Build::Builder(PlayerInventory* playerInventory) {
  Ref<PlayerInventory> inventory(playerInventory);
  // Its own copy (a later delivery replaces `bricks`), in recycled storage: one per delivery.
  const std::vector<Ref<Brick>, RecyclingAllocator<Ref<Brick>>> br(bricks.begin(), bricks.end());
  Engine& engine = GetEngine();

  int d = 0;
  if (dropIsPoint) {
    d = 2;
    for (auto& ref : br) {
      if (Brick* brick = ref.Get()) {
        brick->transform->SetParent(nullptr, true);
        // Without a drop point the brick is thrown straight up from where it is.
        Vector3 point = pointDropBlock ? pointDropBlock->GetPosition() : brick->transform->GetPosition();
        engine.tweens.Move(brick->transform, point + Vector3(0, kDropPointLift, 0), kThrowTime,
                           {.delay = static_cast<float>(d) * kFlightSpacing});
        MakeLoose(brick->gameObject);
      }
      ++d;
    }
  }
  if (dropIsDown) {
    for (auto& ref : br)
      if (Brick* brick = ref.Get()) {
        brick->transform->SetParent(nullptr, true);
        brick->gameObject->layer = GameLayers::BrickBuild;
        if (isPhysics) MakeLoose(brick->gameObject);
      }
  }
  // The stack leaves the character's back here when it is dropped, else when it flies to the slots.
  if ((dropIsPoint || dropIsDown) && !br.empty())
    MatchEvents::Raise(engine, MatchEvent::Kind::Delivery, playerInventory->gameObject);
  if (dropIsDown) {
    co_await WaitForSeconds(kDropDownWait);
  } else {
    co_await WaitForSeconds(kFlightSpacing + kFlightSpacing * static_cast<float>(d));
  }

  // Every delivered brick counts, also those that find no free slot. A credit may end the round,
  // which can run AutoBuild or Destructible on this very site before the next line.
  for (size_t i = 0; i < br.size(); ++i)
    if (PlayerInventory* inv = inventory.Get()) inv->Build();
  if (indexBrick >= SlotCount()) co_return;

  int k = 0;
  for (auto& ref : br) {
    if (indexBrick >= SlotCount()) break;
    Brick* brick = ref.Get();
    if (!brick) continue;  // destroyed on the way: it claims no slot
    brick->transform->SetParent(transform, true);
    if (k == 0 && !dropIsPoint && !dropIsDown)
      if (PlayerInventory* inv = inventory.Get())
        MatchEvents::Raise(engine, MatchEvent::Kind::Delivery, inv->gameObject);
    const float t = static_cast<float>(k) * kFlightSpacing;
    if (isVisibleMeshesMod)
      StartCoroutine(VisibleMesh(t, Ref<GameObject>(brick->gameObject), indexBrick, nullptr));
    const BuildBlock& slot = buildBlocks[static_cast<size_t>(indexBrick)];
    SetGuided(brick->gameObject);
    Ref<GameObject> flying(brick->gameObject);
    engine.tweens.MoveLocal(brick->transform, slot.pos, kFlightTime, {.delay = t, .onComplete = [flying] {
                                                                        if (GameObject* o = flying.Get())
                                                                          SetKinematic(o);
                                                                      }});
    engine.tweens.LocalRotate(brick->transform, SlotEuler(slot), kFlightTime, {.delay = t});
    ++indexBrick;
    ++k;
  }
}

Coroutine Build::VisibleMesh(float delay, Ref<GameObject> gm, int slot, std::shared_ptr<Material> mat) {
  co_await WaitForSeconds(delay + kFlightTime);
  if (slot < 0 || slot >= SlotCount()) co_return;
  if (GameObject* block = buildBlocks[static_cast<size_t>(slot)].gm.Get()) {
    block->SetActive(true);
    if (MeshRenderer* renderer = block->GetComponent<MeshRenderer>()) {
      // One pass per material the renderer holds at that moment: a delivered brick leaves one
      // material (one entry in blocks), an auto-built slot two (two entries).
      for (size_t p = 0; p < renderer->materials.size(); ++p) {
        blocks.emplace_back(block);
        if (mat) {
          renderer->materials = {mat, mat};
        } else {
          Brick* brick = gm ? gm->GetComponent<Brick>() : nullptr;
          std::shared_ptr<Material> own = brick ? brick->GetMaterial() : nullptr;
          if (!own) break;  // nothing to recolour with: the slot keeps its look
          renderer->materials = {own};
        }
      }
    }
  }
  if (GameObject* delivered = gm.Get()) {
    Engine& engine = GetEngine();
    // The shown slot has taken the brick's place. Its box would otherwise be rebuilt at every
    // physics step of the shrink and, in the last frames, be too small for the physics to accept.
    delivered->ForEachComponent<Collider>([](Collider& c) { c.SetEnabled(false); });
    Ref<GameObject> shrinking(delivered);
    engine.tweens.Scale(delivered->transform, Vector3::Zero(), kShrinkTime,
                        {.onComplete = [shrinking, &engine] { engine.Destroy(shrinking.Get()); }});
  }
}

void Build::AutoBuild(int count, PlayerInventory* playerInventory) {
  if (count <= 0 || !playerInventory) return;
  Engine& engine = GetEngine();
  std::shared_ptr<Material> mat = playerInventory->GetMaterial();
  std::shared_ptr<Template> brickTemplate =
      BricksField::Instance ? BricksField::Instance->_brickPrefab : nullptr;
  int k = 0;
  while (indexBrick < SlotCount() && k < count) {
    const float t = static_cast<float>(k) * kFlightSpacing;
    if (isVisibleMeshesMod) {
      StartCoroutine(VisibleMesh(t, Ref<GameObject>(), indexBrick, mat));
    } else if (brickTemplate) {
      GameObject* o = engine.Instantiate(*brickTemplate, transform);
      if (Brick* brick = o->GetComponent<Brick>()) brick->Init(mat ? mat->color : Color(), mat);
      o->transform->SetPosition(o->transform->GetPosition() - Vector3(0, kAutoBuildDepth, 0));
      const BuildBlock& slot = buildBlocks[static_cast<size_t>(indexBrick)];
      Ref<GameObject> rising(o);
      engine.tweens.MoveLocal(o->transform, slot.pos, kFlightTime, {.delay = t, .onComplete = [rising] {
                                                                      if (GameObject* r = rising.Get())
                                                                        SetKinematic(r);
                                                                    }});
      engine.tweens.LocalRotate(o->transform, SlotEuler(slot), kFlightTime, {.delay = t});
      blocks.emplace_back(o);
    }
    ++indexBrick;
    ++k;
  }
}

void Build::Destructible() {
  const Vector3 centre = transform->GetPosition();
  for (auto& ref : blocks)
    if (GameObject* o = ref.Get()) MakeLoose(o);
  for (auto& ref : blocks) {
    GameObject* o = ref.Get();
    if (!o) continue;
    if (RigidBody* body = o->GetComponent<RigidBody>())
      body->AddExplosionForce(kExplosionForce, centre, kExplosionRadius);
    if (Brick* brick = o->GetComponent<Brick>()) StartCoroutine(brick->DisablePhysics());
  }
  MatchEvents::Raise(GetEngine(), MatchEvent::Kind::Demolition);
  if (EffectsManager::Instance) EffectsManager::Instance->SpawnExplosion(centre);
}

void Build::Fill() {
  buildBlocks.clear();
  std::vector<Transform*> all;
  transform->Walk([&](Transform& t) {
    if (t.gameObject->ActiveInHierarchy()) all.push_back(&t);
  });
  // Lowest first; blocks at one height keep their hierarchy order.
  std::stable_sort(all.begin(), all.end(), [](const Transform* a, const Transform* b) {
    return a->GetPosition().y < b->GetPosition().y;
  });
  for (Transform* t : all) {
    if (t == transform) continue;
    t->gameObject->SetActive(false);
    buildBlocks.push_back(
        BuildBlock{t->GetLocalPosition(), t->GetLocalEulerAngles(), Ref<GameObject>(t->gameObject)});
  }
}
