/*
 * Forwards a part's requests to its object's engine, which does the work, so gameObject must be
 * set before these calls.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

void Component::SetEnabled(bool value) {
  gameObject->GetEngine().SetComponentEnabled(this, value);
}

bool Component::IsActiveAndEnabled() const {
  // A destroy queued on the object already makes this false, before OnDisable or OnDestroy has
  // run.
  return enabled && !destroying && !gameObject->IsPendingDestroy() && gameObject->ActiveInHierarchy();
}

void Component::Update() {
  // The set bit makes the engine's next tidy drop this part from the Update list, so an override
  // calling it loses later updates.
  baseHooksRan |= 1u << Engine::kUpdateHook;
}
void Component::FixedUpdate() {
  baseHooksRan |= 1u << Engine::kFixedUpdateHook;
}
void Component::LateUpdate() {
  baseHooksRan |= 1u << Engine::kLateUpdateHook;
}

Engine& Component::GetEngine() const {
  return gameObject->GetEngine();
}

uint64_t Component::StartCoroutine(Coroutine&& routine) {
  return GetEngine().coroutines.Start(std::move(routine), this);
}

void Component::StopCoroutine(uint64_t id) {
  GetEngine().coroutines.Stop(id);
}

void Component::StopAllCoroutines() {
  GetEngine().coroutines.StopAll(this);
}

void Component::Invoke(SmallFunction<void()> fn, float delaySeconds) {
  GetEngine().tweens.DelayedCall(delaySeconds, std::move(fn), false, this);
}
