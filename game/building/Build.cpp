#include "game/building/Build.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

// Delivery and demolition come with the brick and physics parts; until then the site only
// describes its fields.

void Build::Describe(TypeBuilder<Build>& t) {
  t.Field("_color", &Build::_color)
      .Field("buildBlocks", &Build::buildBlocks)
      .Field("pointDropBlock", &Build::pointDropBlock)
      .Field("indexBrick", &Build::indexBrick)
      .Field("dropIsDown", &Build::dropIsDown)
      .Field("dropIsPoint", &Build::dropIsPoint)
      .Field("isPhysics", &Build::isPhysics)
      .Field("isVisibleMeshesMod", &Build::isVisibleMeshesMod)
      .Field("isFx", &Build::isFx)
      .Method("Fill", &Build::Fill);
}

void Build::OnTriggerEnter(Collider&) {}
void Build::AutoBuild(int, PlayerInventory*) {}
void Build::Destructible() {}
bool Build::CheckColor(Color color) const { return color == _color; }
Coroutine Build::Builder(PlayerInventory*) { co_return; }
Coroutine Build::VisibleMesh(float, Ref<GameObject>, int, std::shared_ptr<Material>) { co_return; }
void Build::Fill() {
  buildBlocks.clear();
  std::vector<Transform*> all;
  transform->Walk([&](Transform& t) {
    if (t.gameObject->ActiveInHierarchy()) all.push_back(&t);
  });
  // Lowest first; blocks at one height keep their hierarchy order.
  std::stable_sort(all.begin(), all.end(),
                   [](const Transform* a, const Transform* b) { return a->GetPosition().y < b->GetPosition().y; });
  for (Transform* t : all) {
    if (t == transform) continue;
    t->gameObject->SetActive(false);
    buildBlocks.push_back(BuildBlock{t->GetLocalPosition(), t->GetLocalEulerAngles(), Ref<GameObject>(t->gameObject)});
  }
}
