/*
 * Places a copy of an effect template at a raised point and schedules its removal in the same
 * call, so callers need no handle to clean up.
 */
#include "game/building/EffectsManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Quaternion.h"

void EffectsManager::Awake() {
  Instance = this;
}

GameObject* EffectsManager::Spawn(const std::shared_ptr<Template>& tpl, Vector3 position, Vector3 euler) {
  if (!tpl) return nullptr;  // an effect without a template shows nothing
  Engine& engine = GetEngine();
  GameObject* fx = engine.Instantiate(*tpl, position, Quaternion::Euler(euler));
  // The delay runs from the spawn, so the returned pointer must not be kept beyond kLifetime.
  engine.Destroy(fx, kLifetime);
  return fx;
}

void EffectsManager::SpawnHit(Vector3 pos) {
  Spawn(prefabFxHit, pos + Vector3(0, 0.5f, 0), Vector3::Zero());
}

void EffectsManager::SpawnExplosion(Vector3 pos) {
  Spawn(prefabFxExplosion, pos + Vector3(0, 1, 0), Vector3(-90, 0, 0));
}

void EffectsManager::SpawnWin(Vector3 pos) {
  Spawn(prefabFxWin, pos + Vector3(0, 3, 0), Vector3::Zero());
}
