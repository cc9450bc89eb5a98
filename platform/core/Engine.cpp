#include "platform/core/Engine.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/SceneFile.h"
#include "platform/core/SceneFileError.h"
#include "platform/core/Template.h"

namespace {
// At most this many physics steps per frame, so a slow frame cannot snowball.
constexpr int kMaxFixedStepsPerFrame = 8;
}  // namespace

Engine::Engine() = default;

Engine::~Engine() {
  // Tear the scene down with hooks, so parts can release what they hold in other systems.
  for (GameObject* o : order)
    if (o && !o->destroyed && !o->transform->GetParent()) DestroyNow(o);
  coroutines.Clear();
  tweens.Clear();
  Compact();
  systems.clear();
}

GameObject* Engine::NewObject(const std::string& name, Transform* parent) {
  auto obj = std::unique_ptr<GameObject>(new GameObject(this));
  GameObject* raw = obj.get();
  raw->name = name;
  auto t = std::make_unique<Transform>();
  Transform* tr = t.get();
  tr->gameObject = raw;
  tr->transform = tr;
  raw->transform = tr;
  tr->awoken = tr->started = true;
  raw->components.push_back(std::move(t));
  owned.push_back(std::move(obj));
  order.push_back(raw);
  if (parent) {
    tr->parent = parent;
    parent->children.push_back(tr);
  }
  raw->wasActiveInHierarchy = raw->ActiveInHierarchy();
  return raw;
}

GameObject* Engine::CreateObject(const std::string& name, Transform* parent) { return NewObject(name, parent); }

GameObject* Engine::Instantiate(const Template& tpl, Vector3 position, Quaternion rotation, Transform* parent) {
  BeginBatch();
  GameObject* o = nullptr;
  try {
    o = SceneFile::Instantiate(*this, tpl, nullptr);
  } catch (...) {
    EndBatch();
    throw;
  }
  o->transform->SetPosition(position);
  o->transform->SetRotation(rotation);
  if (parent) o->transform->SetParent(parent, true);
  EndBatch();
  return o;
}

GameObject* Engine::Instantiate(const Template& tpl, Transform* parent) {
  BeginBatch();
  GameObject* o = nullptr;
  try {
    o = SceneFile::Instantiate(*this, tpl, parent);
  } catch (...) {
    EndBatch();
    throw;
  }
  EndBatch();
  return o;
}

void Engine::ComponentAdded(Component* c) {
  if (batchDepth > 0) {
    pendingWake.emplace_back(c);
    return;
  }
  Wake(c);
}

void Engine::EndBatch() {
  if (batchDepth > 0) --batchDepth;
  if (batchDepth > 0) return;
  while (!pendingWake.empty()) {
    std::vector<Ref<Component>> list;
    list.swap(pendingWake);
    for (auto& r : list)
      if (Component* c = r.Get()) Wake(c);
  }
}

void Engine::Wake(Component* c) {
  GameObject* o = c->gameObject;
  if (o->destroyed || o->pendingDestroy || c->destroying || !o->ActiveInHierarchy()) return;
  Ref<Component> alive(c);
  if (!c->awoken) {
    c->awoken = true;
    c->Awake();
    if (!alive || c->destroying || !o->ActiveInHierarchy()) return;
  }
  if (c->enabled && !c->enabledHookRan) {
    c->enabledHookRan = true;
    c->OnEnable();
    if (!alive) return;
  }
  if (c->enabled && !c->started && !c->startQueued) {
    c->startQueued = true;
    pendingStart.emplace_back(c);
  }
}

void Engine::SetComponentEnabled(Component* c, bool value) {
  if (c->enabled == value) return;
  c->enabled = value;
  if (!c->awoken) return;
  if (value) {
    Wake(c);
  } else if (c->enabledHookRan) {
    c->enabledHookRan = false;
    c->OnDisable();
  }
}

void Engine::ActivationChanged(GameObject* root) {
  std::vector<GameObject*> subtree;
  root->transform->Walk([&](Transform& t) { subtree.push_back(t.gameObject); });
  for (GameObject* o : subtree) {
    bool now = o->ActiveInHierarchy();
    if (now == o->wasActiveInHierarchy) continue;
    o->wasActiveInHierarchy = now;
    for (size_t i = 0; i < o->components.size(); ++i) {
      Component* c = o->components[i].get();
      if (now) {
        if (batchDepth > 0 && !c->awoken) continue;  // the batch wakes it
        Wake(c);
      } else if (c->enabledHookRan) {
        c->enabledHookRan = false;
        c->OnDisable();
      }
    }
  }
}

void Engine::RunPendingStarts() {
  while (!pendingStart.empty()) {
    std::vector<Ref<Component>> list;
    list.swap(pendingStart);
    for (auto& r : list) {
      Component* c = r.Get();
      if (!c || c->started) continue;
      c->startQueued = false;
      if (!c->IsActiveAndEnabled()) continue;  // queued again when enabled
      c->started = true;
      c->Start();
    }
  }
}

template <class F>
void Engine::ForEachLive(F&& f) {
  ++iterating;
  size_t n = order.size();
  for (size_t i = 0; i < n; ++i) {
    GameObject* o = order[i];
    if (!o || o->destroyed || !o->ActiveInHierarchy()) continue;
    size_t m = o->components.size();
    for (size_t j = 1; j < m && !o->destroyed; ++j) {  // 0 is the transform
      Component* c = o->components[j].get();
      if (c->enabled && c->started && !c->destroying) f(c);
    }
  }
  --iterating;
}

void Engine::Frame(float realDt) {
  if (!(realDt >= 0)) realDt = 0;  // NaN or negative frame times never reach the clocks
  time.unscaledDeltaTime = realDt;
  time.deltaTime = realDt * time.timeScale;
  time.unscaledTime += realDt;
  time.time += time.deltaTime;
  ++time.frameCount;
  float frameDelta = time.deltaTime;

  for (auto& s : systems) s->BeginFrame(*this);
  RunPendingStarts();

  accumulator += time.deltaTime;
  int steps = 0;
  while (accumulator + 1e-7 >= time.fixedDeltaTime && time.fixedDeltaTime > 0) {
    accumulator -= time.fixedDeltaTime;
    if (++steps > kMaxFixedStepsPerFrame) {
      accumulator = 0;
      break;
    }
    time.fixedTime += time.fixedDeltaTime;
    time.inFixedStep = true;
    time.deltaTime = time.fixedDeltaTime;
    RunPendingStarts();
    ForEachLive([](Component* c) { c->FixedUpdate(); });
    for (auto& s : systems) s->FixedStep(*this, time.fixedDeltaTime);
    time.inFixedStep = false;
    time.deltaTime = frameDelta;
  }

  RunPendingStarts();
  ForEachLive([](Component* c) { c->Update(); });
  for (auto& s : systems) s->Frame(*this, time.deltaTime);
  coroutines.Tick();
  tweens.Tick(time.deltaTime, time.unscaledDeltaTime);
  ForEachLive([](Component* c) { c->LateUpdate(); });
  FlushDestroyed();
  if (sceneRequested) {
    sceneRequested = false;
    std::string name = requestedScene;
    LoadSceneFile(ScenePath(name), name);
  }
  Compact();
}

void Engine::Simulate(float seconds) {
  double end = time.unscaledTime + seconds - 1e-6;
  while (time.unscaledTime < end) Step();
}

void Engine::Destroy(GameObject* object, float delay) {
  if (!object || object->destroyed) return;
  if (delay > 0) {
    Ref<GameObject> ref(object);
    tweens.DelayedCall(delay, [this, ref] { Destroy(ref.Get()); }, false, object);
    return;
  }
  if (object->pendingDestroy) return;
  object->transform->Walk([](Transform& t) { t.gameObject->pendingDestroy = true; });
  pendingDestroy.emplace_back(object);
}

void Engine::Destroy(Component* component) {
  if (!component || component->destroying || dynamic_cast<Transform*>(component)) return;
  pendingComponentDestroy.emplace_back(component);
}

void Engine::DestroyImmediate(GameObject* object) {
  if (!object || object->destroyed) return;
  DestroyNow(object);
}

void Engine::DestroyNow(GameObject* object) {
  std::vector<GameObject*> subtree;
  object->transform->Walk([&](Transform& t) { subtree.push_back(t.gameObject); });
  for (GameObject* o : subtree) o->pendingDestroy = true;
  for (GameObject* o : subtree)
    for (size_t i = 0; i < o->components.size(); ++i) {
      Component* c = o->components[i].get();
      if (c->enabledHookRan) {
        c->enabledHookRan = false;
        c->OnDisable();
      }
    }
  for (GameObject* o : subtree)
    for (size_t i = 1; i < o->components.size(); ++i) {
      Component* c = o->components[i].get();
      if (c->destroying) continue;
      c->destroying = true;
      if (c->awoken) c->OnDestroy();
    }
  for (GameObject* o : subtree) {
    for (auto& s : systems) s->ObjectDestroyed(*o);
    for (auto& c : o->components) {
      coroutines.StopAll(c.get());
      c->Expire();
    }
    o->Expire();
    o->destroyed = true;
  }
  if (Transform* p = object->transform->parent) {
    std::erase(p->children, object->transform);
    object->transform->parent = nullptr;
  }
  for (GameObject*& slot : order)
    if (slot && slot->destroyed) slot = nullptr;
  needsCompact = true;
}

void Engine::FlushDestroyed() {
  while (!pendingDestroy.empty() || !pendingComponentDestroy.empty()) {
    std::vector<Ref<GameObject>> objs;
    objs.swap(pendingDestroy);
    for (auto& r : objs)
      if (GameObject* o = r.Get(); o && !o->destroyed) DestroyNow(o);
    std::vector<Ref<Component>> comps;
    comps.swap(pendingComponentDestroy);
    for (auto& r : comps) {
      Component* c = r.Get();
      if (!c || c->destroying) continue;
      if (c->enabledHookRan) {
        c->enabledHookRan = false;
        c->OnDisable();
      }
      c->destroying = true;
      if (c->awoken) c->OnDestroy();
      coroutines.StopAll(c);
      c->Expire();
      needsCompact = true;
    }
  }
}

void Engine::Compact() {
  if (iterating > 0 || !needsCompact) return;
  needsCompact = false;
  std::erase(order, nullptr);
  for (auto& o : owned)
    if (!o->destroyed)
      std::erase_if(o->components, [](const std::unique_ptr<Component>& c) { return c->destroying; });
  std::erase_if(owned, [](const std::unique_ptr<GameObject>& o) { return o->destroyed; });
}

GameObject* Engine::FindByName(const std::string& name) const {
  for (GameObject* o : order)
    if (o && !o->destroyed && o->name == name) return o;
  return nullptr;
}

void Engine::RegisterScene(const std::string& name, const std::string& file) { sceneFiles[name] = file; }

std::string Engine::ScenePath(const std::string& name) const {
  auto it = sceneFiles.find(name);
  return it != sceneFiles.end() ? it->second : "scenes/" + name + ".scene.json";
}

void Engine::LoadScene(const std::string& name) {
  requestedScene = name;
  sceneRequested = true;
}

void Engine::ClearScene() {
  std::vector<GameObject*> roots;
  for (GameObject* o : order)
    if (o && !o->destroyed && !o->persistent && !o->transform->GetParent()) roots.push_back(o);
  for (GameObject* o : roots)
    if (!o->destroyed) DestroyNow(o);
  pendingStart.clear();
  coroutines.DropDead();
  Compact();
}

void Engine::LoadSceneFile(const std::string& file, const std::string& name) {
  ClearScene();
  nlohmann::json doc = assets.ReadJson(file);
  activeScene = name;
  if (activeScene.empty() && doc.is_object() && doc.contains("name") && doc["name"].is_string())
    activeScene = doc["name"].get<std::string>();
  sceneSettings = doc.is_object() && doc.contains("settings") ? doc["settings"].dump() : "{}";
  BeginBatch();
  try {
    SceneFile::Load(*this, doc, assets.Resolve(file));
  } catch (...) {
    EndBatch();
    throw;
  }
  EndBatch();
  for (auto& s : systems) s->SceneLoaded(*this);
  sceneLoaded.Raise(activeScene);
}

void Engine::LoadSceneBuiltBy(const std::string& name, const std::function<void(Engine&)>& build) {
  ClearScene();
  activeScene = name;
  sceneSettings = "{}";
  BeginBatch();
  build(*this);
  EndBatch();
  for (auto& s : systems) s->SceneLoaded(*this);
  sceneLoaded.Raise(activeScene);
}
