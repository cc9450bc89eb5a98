#include "platform/render/SoundCues.h"

#include <string_view>

#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/ui/Text.h"

namespace {

bool HasPart(const GameObject& o, std::string_view typeName) {
  for (const auto& c : o.Components())
    if (typeName == c->TypeName()) return true;
  return false;
}

}  // namespace

int SoundCues::CarriedBricks(const GameObject& character) {
  int n = 0;
  std::vector<MeshRenderer*> renderers;
  character.GetComponentsInChildren<MeshRenderer>(renderers);
  for (MeshRenderer* r : renderers)
    if (r->mesh == "brick" && r->gameObject != &character && r->gameObject->ActiveInHierarchy()) ++n;
  return n;
}

std::vector<SoundEffect> SoundCues::Update(Engine& engine, const std::vector<std::string>& newBursts) {
  std::vector<SoundEffect> out;
  const double now = engine.time.unscaledTime;
  bool explosion = false, bump = false;
  for (const std::string& kind : newBursts) {
    if (kind == "debris") explosion = true;
    else if (kind == "sparks") bump = true;
  }
  if (explosion) out.push_back(SoundEffect::Explosion);
  if (bump) {
    out.push_back(SoundEffect::Bump);
    lastBump = now;
  }

  GameObject* p = player.Get();
  if (!p || p->IsDestroyed()) {
    p = nullptr;
    for (GameObject* o : engine.Objects()) {
      if (o && !o->IsDestroyed() && HasPart(*o, "PlayerController")) {
        p = o;
        break;
      }
    }
    player = Ref<GameObject>(p);
    carried = -1;
    playerState.clear();
  }
  if (p) {
    int n = CarriedBricks(*p);
    if (carried >= 0 && n > carried && now - lastPickUp > 0.05) {
      out.push_back(SoundEffect::PickUp);
      lastPickUp = now;
    }
    // A stack lost to a bump is no delivery.
    if (carried > 0 && n < carried && now - lastBump > 0.5) out.push_back(SoundEffect::Delivery);
    carried = n;
    if (Animator* a = p->GetComponentInChildren<Animator>()) {
      const std::string& state = a->CurrentStateName();
      if (state != playerState) {
        if (state == "Win") out.push_back(SoundEffect::Win);
        if (state == "Lose") out.push_back(SoundEffect::Lose);
        playerState = state;
      }
    }
  }

  for (auto it = banners.begin(); it != banners.end();) {
    if (!it->second.first.Get()) it = banners.erase(it);
    else ++it;
  }
  for (Text* t : engine.FindObjectsOfType<Text>()) {
    if (t->text.rfind("ROUND", 0) != 0) continue;
    auto found = banners.find(t);
    if (found == banners.end() || found->second.first.Get() != t) {
      banners[t] = {Ref<Text>(t), t->text};  // first sight: the level's opening text, no cue
      continue;
    }
    if (found->second.second != t->text) {
      found->second.second = t->text;
      out.push_back(SoundEffect::RoundBanner);
    }
  }
  return out;
}
