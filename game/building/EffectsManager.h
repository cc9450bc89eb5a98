#pragma once
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/InstanceSlot.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Template.h"
#include "platform/core/Vector3.h"

/// Spawns the three visual effects (hit, explosion, win) a fixed height above a point; each
/// effect removes itself 5 s later.
class EffectsManager : public Component {
  BY_COMPONENT("EffectsManager")

 public:
  static inline InstanceSlot<EffectsManager> Instance;

  std::shared_ptr<Template> prefabFxHit;
  std::shared_ptr<Template> prefabFxExplosion;
  std::shared_ptr<Template> prefabFxWin;

  void Awake() override;

  /// Hit effect 0.5 units above `pos`.
  void SpawnHit(Vector3 pos);
  /// Explosion 1 unit above `pos`, turned (-90, 0, 0).
  void SpawnExplosion(Vector3 pos);
  /// Win effect 3 units above `pos`.
  void SpawnWin(Vector3 pos);

  static constexpr float kLifetime = 5.0f;  ///< every effect is destroyed after this [s]

  static void Describe(TypeBuilder<EffectsManager>& t) {
    t.Field("prefabFxHit", &EffectsManager::prefabFxHit)
        .Field("prefabFxExplosion", &EffectsManager::prefabFxExplosion)
        .Field("prefabFxWin", &EffectsManager::prefabFxWin);
  }

 private:
  GameObject* Spawn(const std::shared_ptr<Template>& tpl, Vector3 position, Vector3 euler);
};
