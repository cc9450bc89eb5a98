#include "game/bricks/Brick.h"

#include "game/GameLayers.h"
#include "game/bricks/ColorsController.h"
#include "game/bricks/PlayerInventory.h"
#include "game/state/CharacterState.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

namespace {
MeshRenderer* RendererOf(Brick& brick) {
  if (!brick.brickRenderer) brick.brickRenderer = Ref<MeshRenderer>(brick.GetComponent<MeshRenderer>());
  return brick.brickRenderer.Get();
}
}  // namespace

void Brick::Init(::Color color, std::shared_ptr<Material> material) {
  if (isBuild) return;
  _color = color;
  if (MeshRenderer* r = RendererOf(*this)) {
    r->SetMaterial(material);
    ColorsController::WriteDimColor(r->GetMaterial().get(), _color);
  }
  ApplyTrailColor();
}

void Brick::SetMaterial(std::shared_ptr<Material> material) {
  MeshRenderer* r = RendererOf(*this);
  if (r) r->SetMaterial(material);
  if (material) _color = material->color;
  if (r) ColorsController::WriteDimColor(r->GetMaterial().get(), _color);
}

std::shared_ptr<Material> Brick::GetMaterial() const {
  MeshRenderer* r = brickRenderer ? brickRenderer.Get() : GetComponent<MeshRenderer>();
  return r ? r->GetMaterial() : nullptr;
}

void Brick::ApplyTrailColor() {
  for (const Ref<TrailRenderer>& t : trailRenderers)
    if (t) t->startColor = _color;
}

PlayerInventory* Brick::Taker(GameObject& other) const {
  if (isBuild) return nullptr;
  PlayerInventory* character = other.GetComponent<PlayerInventory>();
  if (!character) return nullptr;
  // A knocked-down character takes nothing, nor one that has dropped out: its stack would vanish
  // with it.
  if (CharacterState* state = other.GetComponent<CharacterState>(); state && (state->isFail || state->isLose))
    return nullptr;
  return character;
}

namespace {
bool IsDefaultColor(::Color c) {
  ColorsController* palette = ColorsController::Instance.Get();
  std::shared_ptr<Material> neutral = palette ? palette->GetDefaultMaterial() : nullptr;
  return neutral && neutral->color == c;
}
}  // namespace

void Brick::TriggerContact(GameObject& other) {
  PlayerInventory* character = Taker(other);
  if (!character) return;
  Ref<Brick> alive(this);
  if (character->Color() == _color) OnPickUp.Raise(this, character);
  if (!alive) return;
  if (IsDefaultColor(_color)) Claim(*character);
}

void Brick::CollisionContact(GameObject& other) {
  // A loose brick is solid, so this is how a dropped brick still falling gets claimed.
  PlayerInventory* character = Taker(other);
  if (!character) return;
  if (IsDefaultColor(_color)) Claim(*character);
}

void Brick::Claim(PlayerInventory& character) {
  SetResting();
  MeshRenderer* r = RendererOf(*this);
  if (r) r->SetMaterial(character.GetMaterial());
  _color = character.Color();
  if (r) ColorsController::WriteDimColor(r->GetMaterial().get(), _color);
  Ref<Brick> alive(this);
  OnPickUp.Raise(this, &character);
  if (!alive) return;
  ApplyTrailColor();
}

Coroutine Brick::DisablePhysics() {
  // Run by whoever dropped the brick; the brick may be gone before the sequence ends.
  Ref<Brick> alive(this);
  co_await WaitForSeconds(kSettleDelay);
  if (!alive) co_return;
  // A named predicate: g++ 12 may destroy temporaries holding captures twice. A still brick
  // propped on a character or on another loose brick stays loose (and awake, so it falls when
  // that support moves away): resting there it would float once the support has left.
  auto settled = [alive] {
    if (!alive) return true;
    RigidBody* body = alive->GetComponent<RigidBody>();
    if (body && body->SqrSpeed() > kSettleSqrSpeed) return false;
    // A piece blown out of the arena was stopped below it, where nothing will ever hold it.
    if (alive->HasFirmSupport() || (body && body->HasFallenOut())) return true;
    if (body) body->WakeUp();
    return false;
  };
  // The first check belongs to the frame the wait ends in; a wait would put it one frame later.
  if (!settled()) co_await WaitUntil(settled);
  if (!alive) co_return;
  alive->SetResting();
}

bool Brick::HasFirmSupport() const {
  // A small sphere under the brick's centre, as deep as the brick's longest half side: it reaches
  // the ground or a body under the brick however the brick lies.
  Vector3 probe = transform->GetPosition() - Vector3{0, kSupportDepth, 0};
  const uint32_t mask = LayerMask::Everything & ~(1u << GameLayers::Character);
  Physics::ColliderList found;
  Physics::OverlapSphere(GetEngine(), probe, kSupportRadius, found, mask, false);
  for (Collider* c : found) {
    if (c->gameObject == gameObject) continue;
    if (c->gameObject->GetComponent<CharacterMover>()) continue;
    RigidBody* body = c->GetAttachedRigidbody();
    if (!body || body->isKinematic) return true;  // ground, walls, obstacles, a built landmark
  }
  return false;
}

void Brick::SetCarried(bool carried) {
  gameObject->ForEachComponent<Collider>([carried](Collider& c) { c.SetEnabled(!carried); });
}

void Brick::SetResting() {
  if (RigidBody* body = GetComponent<RigidBody>()) body->isKinematic = true;
  gameObject->ForEachComponent<Collider>([](Collider& c) { c.isTrigger = true; });
}

void Brick::SetLoose() {
  if (RigidBody* body = GetComponent<RigidBody>()) body->isKinematic = false;
  gameObject->ForEachComponent<Collider>([](Collider& c) { c.isTrigger = false; });
}

bool Brick::IsResting() const {
  RigidBody* body = GetComponent<RigidBody>();
  return !body || body->isKinematic;
}

float Brick::SqrSpeed() const {
  RigidBody* body = GetComponent<RigidBody>();
  return body ? body->SqrSpeed() : 0.0f;
}

void Brick::OnTriggerEnter(Collider& other) {
  TriggerContact(*other.gameObject);
}

void Brick::OnCollisionEnter(const Collision& collision) {
  if (collision.gameObject) CollisionContact(*collision.gameObject);
}
