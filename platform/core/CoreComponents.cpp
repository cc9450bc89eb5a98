/*
 * Registers the core parts by type and finds the main camera by a linear pass over the engine's
 * objects.
 */
#include "platform/core/CoreComponents.h"

#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/TrailRenderer.h"

void RegisterCoreComponents(ComponentRegistry& registry) {
  registry.Register<MeshRenderer>();
  registry.Register<TrailRenderer>();
  registry.Register<Camera>();
}

Camera* Camera::Main(const Engine& engine) {
  Camera* first = nullptr;
  for (GameObject* o : engine.Objects()) {
    if (!o || o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
    Camera* c = o->GetComponent<Camera>();
    if (!c || !c->IsEnabled()) continue;
    if (o->CompareTag("MainCamera")) return c;
    // Only a fallback: the pass goes on, since a tagged camera later in the list still wins.
    if (!first) first = c;
  }
  return first;
}
