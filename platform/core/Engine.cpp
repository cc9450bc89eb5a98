#include "platform/core/Engine.h"

#include <algorithm>
#include <chrono>

#include "platform/core/Log.h"
#include "platform/core/SceneFile.h"
#include "platform/core/SceneFileError.h"
#include "platform/core/Template.h"

namespace {
// At most this many physics steps per frame, so a slow frame cannot snowball.
constexpr int kMaxFixedStepsPerFrame = 8;

uint64_t NowNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

/// Runs one system call, adding its wall time to the profile's physics or navigation share.
template <class F>
void TimedSystemCall(FrameProfile* profile, const EngineSystem& system, F&& call) {
  const FramePhase phase = profile ? system.Phase() : FramePhase::Logic;
  if (phase == FramePhase::Logic) {
    call();
    return;
  }
  const uint64_t start = NowNs();
  call();
  (phase == FramePhase::Physics ? profile->physicsNs : profile->navigationNs) += NowNs() - start;
}

/// A list that borrows a spare vector's storage for the time it lives and hands its own back,
/// so the queues drained every frame keep their capacity. A nested use (a hook that queues and
/// drains again) finds the spare taken and allocates, which is rare.
template <class T>
struct BorrowedList {
  explicit BorrowedList(std::vector<T>& s) : spare(s), list(std::move(s)) { list.clear(); }
  ~BorrowedList() {
    list.clear();
    if (list.capacity() > spare.capacity()) spare = std::move(list);
  }
  BorrowedList(const BorrowedList&) = delete;
  BorrowedList& operator=(const BorrowedList&) = delete;
  std::vector<T>& spare;
  std::vector<T> list;
};
}  // namespace

Engine::Engine() {
  // Room for what grows with a level (its objects, a field's bricks coming back, a round's end
  // destroying a colour's bricks at once), so play does not grow these lists. Each pending list
  // trades places with its spare every pass.
  for (auto* list : {&pendingStart, &pendingWake, &pendingComponentDestroy, &spareStart, &spareWake,
                     &spareComponentDestroy})
    list->reserve(256);
  for (auto* list : {&pendingDestroy, &spareDestroy}) list->reserve(256);
  spareSubtree.reserve(256);
  owned.reserve(4096);
  order.reserve(4096);
  for (HookList& list : hookLists)
    for (std::vector<Component*>* v : {&list.items, &list.waiting, &list.merging}) v->reserve(1024);
}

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
  raw->orderIndex = order.size();
  raw->serial = nextSerial++;
  tr->serial = nextSerial++;
  order.push_back(raw);
  if (parent) {
    tr->parent = parent;
    parent->children.push_back(tr);
  }
  raw->wasActiveInHierarchy = raw->ActiveInHierarchy();
  StructureChanged();
  PartChanged(tr);
  return raw;
}

GameObject* Engine::CreateObject(const std::string& name, Transform* parent) {
  return NewObject(name, parent);
}

GameObject* Engine::Instantiate(const Template& tpl, Vector3 position, Quaternion rotation,
                                Transform* parent) {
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
  StructureChanged();
  PartChanged(c);
  c->serial = nextSerial++;
  AddToHookLists(c);
  if (batchDepth > 0) {
    pendingWake.emplace_back(c);
    return;
  }
  Wake(c);
}

void Engine::EndBatch() {
  if (batchDepth == 0) return;
  if (--batchDepth > 0) return;
  while (!pendingWake.empty()) {
    BorrowedList<Ref<Component>> borrowed(spareWake);
    std::vector<Ref<Component>>& list = borrowed.list;
    list.swap(pendingWake);
    for (auto& r : list)
      if (Component* c = r.Get()) Wake(c);
  }
  batchClosed.Raise();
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
  ++usableVersion;
  if (!c->awoken) return;
  if (value) {
    Wake(c);
  } else if (c->enabledHookRan) {
    c->enabledHookRan = false;
    c->OnDisable();
  }
}

namespace {
/// The object and its descendants, parents before children (the order of Transform::Walk, which
/// copies each child list for visitors that re-parent).
void CollectSubtree(Transform& t, std::vector<GameObject*>& out) {
  out.push_back(t.gameObject);
  for (Transform* child : t.Children()) CollectSubtree(*child, out);
}
}  // namespace

void Engine::SubtreeChanged(const Transform& root, bool activityOnly) const {
  if (typeQueries.empty()) return;
  for (const auto& c : root.gameObject->Components()) PartChanged(c.get(), activityOnly);
  for (const Transform* child : root.Children()) SubtreeChanged(*child, activityOnly);
}

void Engine::ActivationChanged(GameObject* root) {
  StructureChanged();
  SubtreeChanged(*root->transform, true);
  // Hooks below may change activity again (a nested call): each depth has its own list.
  if (activationLists.size() <= activationDepth)
    activationLists.push_back(std::make_unique<std::vector<GameObject*>>());
  std::vector<GameObject*>& subtree = *activationLists[activationDepth];
  subtree.clear();
  CollectSubtree(*root->transform, subtree);
  struct Depth {
    size_t& depth;
    explicit Depth(size_t& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;
  } depth(activationDepth);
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
    BorrowedList<Ref<Component>> borrowed(spareStart);
    std::vector<Ref<Component>>& list = borrowed.list;
    list.swap(pendingStart);
    for (auto& r : list) {
      Component* c = r.Get();
      if (!c || c->started) continue;
      c->startQueued = false;
      if (!c->IsActiveAndEnabled()) continue;  // queued again when enabled
      c->started = true;
      if (c->parkedHooks) UnparkHooks(c);
      c->Start();
    }
  }
}

namespace {
/// Creation order of parts as a full pass over the objects would meet them: object, then part.
bool MetBefore(const Component* a, const Component* b) {
  const uint64_t ao = a->gameObject->Serial();
  const uint64_t bo = b->gameObject->Serial();
  return ao != bo ? ao < bo : a->Serial() < b->Serial();
}

void InsertInOrder(std::vector<Component*>& items, Component* c) {
  if (items.empty() || MetBefore(items.back(), c)) {
    items.push_back(c);
    return;
  }
  items.insert(std::upper_bound(items.begin(), items.end(), c, MetBefore), c);
}
}  // namespace

void Engine::AddToHookLists(Component* c) {
  if (c == c->transform) return;  // the transform has no frame hooks
  for (HookList& list : hookLists) {
    if (iterating > 0) {
      list.waiting.push_back(c);
      list.untidy = true;
      continue;
    }
    InsertInOrder(list.items, c);
  }
}

void Engine::TidyHookLists() {
  for (size_t h = 0; h < kFrameHookCount; ++h) {
    HookList& list = hookLists[h];
    if (!list.untidy) continue;
    list.untidy = false;
    const uint8_t bit = static_cast<uint8_t>(1u << h);
    std::erase_if(list.items, [bit](const Component* c) {
      return c->destroying || (c->baseHooksRan & bit) || (c->parkedHooks & bit);
    });
    // Through the list's spare storage: parts made inside a pass (objects instantiated in an
    // Update) would otherwise cost a new list at every tidy.
    std::vector<Component*>& waiting = list.merging;
    waiting.clear();
    waiting.swap(list.waiting);
    for (Component* c : list.unparked)
      if (c->parkedHooks & bit) {
        c->parkedHooks = static_cast<uint8_t>(c->parkedHooks & ~bit);
        waiting.push_back(c);
      }
    list.unparked.clear();
    for (Component* c : waiting) {
      if (!c->destroying) InsertInOrder(list.items, c);
    }
    waiting.clear();
  }
}

void Engine::UnparkHooks(Component* c) {
  for (size_t h = 0; h < kFrameHookCount; ++h) {
    const uint8_t bit = static_cast<uint8_t>(1u << h);
    if (!(c->parkedHooks & bit)) continue;
    HookList& list = hookLists[h];
    if (iterating > 0) {
      // It may still be in the list being passed over: the tidy after the pass sorts it out.
      list.unparked.push_back(c);
      list.untidy = true;
      continue;
    }
    // Outside a pass every parked part has been tidied out of its list.
    c->parkedHooks = static_cast<uint8_t>(c->parkedHooks & ~bit);
    if (!c->destroying) InsertInOrder(list.items, c);
  }
}

template <class F>
void Engine::RunHook(FrameHook hook, F&& call) {
  HookList& list = hookLists[hook];
  const uint8_t bit = static_cast<uint8_t>(1u << hook);
  ++iterating;
  const size_t n = list.items.size();
  GameObject* current = nullptr;
  bool live = false;
  for (size_t i = 0; i < n; ++i) {
    Component* c = list.items[i];
    GameObject* o = c->gameObject;
    // An object's activity is looked at once, when the pass reaches its first part.
    if (o != current) {
      current = o;
      live = !o->destroyed && o->ActiveInHierarchy();
    }
    // A part that has not started (its object inactive since it was made, or it disabled) leaves
    // the list until it starts: a building's hidden pieces would otherwise be passed over in
    // every pass of every frame.
    if (!c->started && !c->destroying && !o->destroyed) {
      c->parkedHooks = static_cast<uint8_t>(c->parkedHooks | bit);
      list.untidy = true;
      continue;
    }
    if (!live || o->destroyed) continue;
    if (c->enabled && c->started && !c->destroying) {
      call(c);
      if (c->baseHooksRan & bit) list.untidy = true;
    }
  }
  --iterating;
  if (iterating == 0) TidyHookLists();
}

void Engine::Frame(float realDt) {
  if (!(realDt >= 0)) realDt = 0;  // NaN or negative frame times never reach the clocks
  time.unscaledDeltaTime = realDt;
  time.deltaTime = realDt * time.timeScale;
  time.unscaledTime += realDt;
  time.time += time.deltaTime;
  ++time.frameCount;
  tweens.BeginFrame();
  float frameDelta = time.deltaTime;
  FrameProfile* const prof = profile;
  const uint64_t frameStart = prof ? NowNs() : 0;
  const uint64_t systemsBefore = prof ? prof->physicsNs + prof->navigationNs : 0;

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
    RunHook(kFixedUpdateHook, [](Component* c) { c->FixedUpdate(); });
    for (auto& s : systems) TimedSystemCall(prof, *s, [&] { s->FixedStep(*this, time.fixedDeltaTime); });
    time.inFixedStep = false;
    time.deltaTime = frameDelta;
  }

  RunPendingStarts();
  RunHook(kUpdateHook, [](Component* c) { c->Update(); });
  for (auto& s : systems) TimedSystemCall(prof, *s, [&] { s->Frame(*this, time.deltaTime); });
  coroutines.Tick();
  tweens.Tick(time.deltaTime, time.unscaledDeltaTime);
  RunHook(kLateUpdateHook, [](Component* c) { c->LateUpdate(); });
  FlushDestroyed();
  if (sceneRequested) {
    sceneRequested = false;
    std::string name = requestedScene;
    LoadSceneFile(ScenePath(name), name);
  }
  Compact();
  if (prof) {
    const uint64_t systemsNs = prof->physicsNs + prof->navigationNs - systemsBefore;
    const uint64_t total = NowNs() - frameStart;
    prof->logicNs += total > systemsNs ? total - systemsNs : 0;
    ++prof->frames;
  }
}

void Engine::Simulate(float seconds) {
  double end = time.unscaledTime + seconds - 1e-6;
  while (time.unscaledTime < end) Step();
}

void Engine::Destroy(GameObject* object, float delay) {
  if (!object || object->destroyed) return;
  if (delay > 0) {
    Ref<GameObject> ref(object);
    tweens.DelayedCall(
        delay, [this, ref] { Destroy(ref.Get()); }, false, object);
    return;
  }
  if (object->pendingDestroy) return;
  ++usableVersion;
  {
    BorrowedList<GameObject*> borrowed(spareSubtree);
    CollectSubtree(*object->transform, borrowed.list);
    for (GameObject* o : borrowed.list) o->pendingDestroy = true;
  }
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
  StructureChanged();
  BorrowedList<GameObject*> borrowed(spareSubtree);
  std::vector<GameObject*>& subtree = borrowed.list;
  CollectSubtree(*object->transform, subtree);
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
      StructureChanged();
      PartChanged(c);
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
    StructureChanged();
    for (const auto& c : o->components) PartChanged(c.get());
  }
  if (Transform* p = object->transform->parent) {
    if (object->transform->watchedBelow) p->CountWatchers(-object->transform->watchedBelow);
    std::erase(p->children, object->transform);
    object->transform->parent = nullptr;
  }
  for (GameObject* o : subtree)
    if (o->orderIndex < order.size() && order[o->orderIndex] == o) {
      order[o->orderIndex] = nullptr;
      firstDead = std::min(firstDead, o->orderIndex);
    }
  needsCompact = true;
}

void Engine::FlushDestroyed() {
  while (!pendingDestroy.empty() || !pendingComponentDestroy.empty()) {
    BorrowedList<Ref<GameObject>> borrowedObjs(spareDestroy);
    std::vector<Ref<GameObject>>& objs = borrowedObjs.list;
    objs.swap(pendingDestroy);
    for (auto& r : objs)
      if (GameObject* o = r.Get(); o && !o->destroyed) DestroyNow(o);
    BorrowedList<Ref<Component>> borrowedComps(spareComponentDestroy);
    std::vector<Ref<Component>>& comps = borrowedComps.list;
    comps.swap(pendingComponentDestroy);
    for (auto& r : comps) {
      Component* c = r.Get();
      if (!c || c->destroying) continue;
      if (c->enabledHookRan) {
        c->enabledHookRan = false;
        c->OnDisable();
      }
      c->destroying = true;
      StructureChanged();
      PartChanged(c);
      if (c->awoken) c->OnDestroy();
      coroutines.StopAll(c);
      c->Expire();
      needsCompact = true;
      partsDestroyed = true;
    }
  }
}

void Engine::SetSystemSlot(const std::type_info& type, EngineSystem* system) {
  for (SystemSlot& s : systemSlots)
    if (*s.type == type) {
      s.system = system;
      return;
    }
  systemSlots.push_back({&type, system});
}

void Engine::Compact() {
  if (iterating > 0 || !needsCompact) return;
  needsCompact = false;
  for (HookList& list : hookLists) list.untidy = true;
  TidyHookLists();
  // Only what changed is visited: a delivered brick going away in most frames of a build would
  // otherwise cost a pass over every object. `owned` and `order` hold the same objects in the
  // same order, `order` with a null where one was destroyed.
  if (firstDead < order.size()) {
    order.erase(std::remove(order.begin() + static_cast<std::ptrdiff_t>(firstDead), order.end(), nullptr),
                order.end());
    for (size_t i = firstDead; i < order.size(); ++i) order[i]->orderIndex = i;
    owned.erase(std::remove_if(owned.begin() + static_cast<std::ptrdiff_t>(firstDead), owned.end(),
                               [](const std::unique_ptr<GameObject>& o) { return o->destroyed; }),
                owned.end());
  }
  firstDead = SIZE_MAX;
  if (partsDestroyed) {
    partsDestroyed = false;
    for (auto& o : owned)
      std::erase_if(o->components, [](const std::unique_ptr<Component>& c) { return c->destroying; });
  }
}

GameObject* Engine::FindByName(const std::string& name) const {
  for (GameObject* o : order)
    if (o && !o->destroyed && o->name == name) return o;
  return nullptr;
}

std::string Engine::ScenePath(const std::string& name) const {
  return "scenes/" + name + ".scene.json";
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
