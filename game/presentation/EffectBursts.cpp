/*
 * Walks the engine's objects and starts a particle burst for each enabled ParticleBurst not yet in
 * `seen`, after first dropping the entries that are gone or inactive so that those parts can fire
 * again.
 */
#include "game/presentation/EffectBursts.h"

#include <algorithm>

#include "game/building/ParticleBurst.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneRenderer.h"

namespace {

BurstKind BurstKindOf(const std::string& kind) {
  if (kind == "debris") return BurstKind::Debris;
  if (kind == "confetti") return BurstKind::Confetti;
  if (kind == "puff") return BurstKind::Puff;
  // Any other name, an empty one included, becomes sparks.
  return BurstKind::Sparks;
}

}  // namespace

void EffectBursts::Add(Engine& engine, SceneRenderer& scene) {
  for (auto it = seen.begin(); it != seen.end();) {
    ParticleBurst* b = it->second.Get();
    // Forget bursts whose object went away or was hidden, so they fire again when shown again.
    if (!b || !b->IsActiveAndEnabled())
      it = seen.erase(it);
    else
      ++it;
  }
  for (GameObject* o : engine.Objects()) {
    if (!o || o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
    for (ParticleBurst* b : o->GetComponents<ParticleBurst>()) {
      if (!b->IsEnabled()) continue;
      auto found = seen.find(b);
      // A new part can get the address of a destroyed one, so the stored Ref must also still lead
      // to this part.
      if (found != seen.end() && found->second.Get() == b) continue;
      seen[b] = Ref<ParticleBurst>(b);
      const Color& c = b->color;
      glm::vec3 at(scene.WorldMatrix(o->transform)[3]);
      // A negative count becomes 0, and 1000 caps the particles of one burst.
      const int count = std::clamp(b->count, 0, 1000);
      scene.Particles().Burst(BurstKindOf(b->kind), at, {c.r, c.g, c.b, c.a}, count, b->lifetime);
    }
  }
}
