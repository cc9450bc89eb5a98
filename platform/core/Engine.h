#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/AssetDatabase.h"
#include "platform/core/CoroutineScheduler.h"
#include "platform/core/EngineSystem.h"
#include "platform/core/EventSlot.h"
#include "platform/core/GameObject.h"
#include "platform/core/LayerTable.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Tweener.h"

class Template;

/// The running game: owns every scene object, the clocks, the shared random generator, the
/// timed sequences and tweens, and the subsystems. One frame (Frame) runs, in this order:
///   0. each system's BeginFrame (queued input is delivered)
///   1. Start of every part that has not started yet (creation order)
///   2. physics steps, as many as the accumulator holds (none or several): Start of parts created
///      since, FixedUpdate of every part, then each system's FixedStep (physics and its contacts)
///   3. Update of every part, then each system's Frame (navigation, animation, SDKs)
///   4. timed sequences, then tweens and delayed calls
///   5. LateUpdate of every part
///   6. deferred destroys (OnDisable, OnDestroy, removal), then a requested scene load
class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Time time;
  Random random;
  AssetDatabase assets;
  /// Layer names for scene files and which layers navigation treats specially (the game sets them).
  LayerTable layers;
  CoroutineScheduler coroutines{*this};
  Tweener tweens;
  /// Raised after a scene has loaded (every object created, Awake and OnEnable done).
  EventSlot<const std::string&> sceneLoaded;
  /// When set, every frame adds its wall time by phase here (benchmarks; null costs nothing).
  FrameProfile* profile = nullptr;
  /// Seed for generators that would otherwise seed from the clock (0: use the clock).
  uint64_t runSeed = 0;

  // --- subsystems -------------------------------------------------------------------------
  template <class T>
  T* AddSystem(std::unique_ptr<T> system) {
    T* raw = system.get();
    SetSystemSlot(typeid(T), raw);
    systems.push_back(std::move(system));
    return raw;
  }
  template <class T>
  T* GetSystem() const {
    // A few systems, looked up by parts every frame: a scan whose type comparison is a pointer's.
    for (const SystemSlot& s : systemSlots)
      if (*s.type == typeid(T)) return static_cast<T*>(s.system);
    return nullptr;
  }

  // --- objects ------------------------------------------------------------------------------
  /// New empty object (with its transform) at the scene root or under `parent`.
  GameObject* CreateObject(const std::string& name, Transform* parent = nullptr);
  /// Creates an instance of a template at a world position and rotation, unparented or under
  /// `parent` (keeping that world pose). Every part of it has its fields before any Awake.
  GameObject* Instantiate(const Template& tpl, Vector3 position, Quaternion rotation,
                          Transform* parent = nullptr);
  /// Instance at the template's own placement (local to `parent` when given).
  GameObject* Instantiate(const Template& tpl, Transform* parent = nullptr);
  /// Destroys the object and its descendants at the end of the frame, or `delay` seconds of game time later.
  void Destroy(GameObject* object, float delay = 0);
  /// Removes one part at the end of the frame.
  void Destroy(Component* component);
  /// Destroys now (OnDisable/OnDestroy run at once). Safe to call from any hook.
  void DestroyImmediate(GameObject* object);

  /// Every live object, in creation order (entries may be null while a frame runs).
  const std::vector<GameObject*>& Objects() const { return order; }
  /// Every live part of type T on active objects (enabled or not), in creation order.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    FindObjectsOfType(out, includeInactive);
    return out;
  }
  /// The same into `out` (replaced), so a caller asking every frame reuses its storage. The
  /// answer is kept per type until a part of that type comes or goes, or the activity of an
  /// object holding one may have changed.
  template <class T>
  void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
    TypeQuery& q = TypeQueryOf(TypeQuerySlot<T>(), includeInactive);
    if (!q.valid) {
      q.items.clear();
      for (GameObject* o : order)
        if (o && !o->IsDestroyed() && (includeInactive || o->ActiveInHierarchy()))
          for (const auto& c : o->Components())
            if (T* t = ComponentCast<T>(c.get()); t && !c->destroying) q.items.push_back(t);
      q.matches = [](Component* c) { return ComponentCast<T>(c) != nullptr; };
      q.valid = true;
    }
    out.resize(q.items.size());
    for (size_t i = 0; i < q.items.size(); ++i) out[i] = static_cast<T*>(q.items[i]);
  }
  /// Changes whenever an object or part is created or destroyed, or an object's activity in the
  /// hierarchy may have changed: what FindObjectsOfType answers stays the same until it moves.
  uint64_t StructureVersion() const { return structureVersion; }
  /// Changes whenever a part is enabled or disabled or an object is marked for destruction: what
  /// IsActiveAndEnabled answers may have changed where StructureVersion stays the same.
  uint64_t UsableVersion() const { return usableVersion; }
  template <class T>
  T* FindObjectOfType() const {
    for (GameObject* o : order)
      if (o && !o->IsDestroyed() && o->ActiveInHierarchy())
        if (T* c = o->GetComponent<T>()) return c;
    return nullptr;
  }
  GameObject* FindByName(const std::string& name) const;

  // --- scenes -------------------------------------------------------------------------------
  /// The file of a scene name: <assets>/scenes/<name>.scene.json.
  std::string ScenePath(const std::string& name) const;
  /// Replaces the running scene at the end of this frame (persistent objects survive).
  void LoadScene(const std::string& name);
  /// Replaces the running scene now with the scene in `file` (named `name`). Throws
  /// SceneFileError on a malformed file (the old scene is already gone then).
  void LoadSceneFile(const std::string& file, const std::string& name = "");
  /// Builds a scene in code: clears the running scene, runs `build`, then wakes every object
  /// as a loaded scene would be.
  void LoadSceneBuiltBy(const std::string& name, const std::function<void(Engine&)>& build);
  const std::string& ActiveSceneName() const { return activeScene; }
  /// Global scene-file settings of the running scene (e.g. navigation settings), as JSON text.
  const std::string& SceneSettings() const { return sceneSettings; }

  /// Groups object creation: parts added inside a batch run Awake/OnEnable only when the
  /// outermost batch ends, in creation order.
  void BeginBatch() {
    if (batchDepth++ == 0) batchOpened.Raise();
  }
  void EndBatch();
  /// Raised when an outermost batch opens, and once every part it created is awake: a scene load
  /// or a template instance is one happening for whoever groups work by it (the game's store
  /// writes once per batch). Creation inside those wake-ups opens and closes batches of its own.
  EventSlot<> batchOpened;
  EventSlot<> batchClosed;

  // --- frame loop ---------------------------------------------------------------------------
  /// Runs one frame of `realDt` unscaled seconds (game time advances by realDt * timeScale).
  void Frame(float realDt);
  /// One frame on the headless clock (1/60 s).
  void Step() { Frame(kHeadlessFrame); }
  /// Runs headless frames until `seconds` of unscaled time have passed.
  void Simulate(float seconds);
  static constexpr float kHeadlessFrame = 1.0f / 60.0f;

  // internal, used by GameObject and Component
  /// The per-frame hooks, each with the list of parts that implement it.
  enum FrameHook { kFixedUpdateHook, kUpdateHook, kLateUpdateHook, kFrameHookCount };
  void ComponentAdded(Component* c);
  void ActivationChanged(GameObject* root);
  void SetComponentEnabled(Component* c, bool value);

 private:
  GameObject* NewObject(const std::string& name, Transform* parent);
  void Wake(Component* c);
  void RunPendingStarts();
  void FlushDestroyed();
  void DestroyNow(GameObject* object);
  void ClearScene();
  void Compact();
  /// Calls `hook` on every enabled, started part of a live active object whose type implements
  /// it, in creation order (object, then part). Parts added meanwhile wait for the next pass.
  template <class F>
  void RunHook(FrameHook hook, F&& call);
  void AddToHookLists(Component* c);
  /// Drops parts that are being destroyed or whose type lacks the hook, and merges the waiting ones.
  void TidyHookLists();
  void UnparkHooks(Component* c);

  /// Parts that may implement one hook, ordered by (object serial, part serial); `waiting` holds
  /// parts added while a pass ran.
  struct HookList {
    std::vector<Component*> items;
    std::vector<Component*> waiting;
    std::vector<Component*> unparked;  // started while a pass ran: back in at the next tidy
    std::vector<Component*> merging;   // storage the waiting parts are merged in through
    bool untidy = false;
  };
  HookList hookLists[kFrameHookCount];
  uint64_t nextSerial = 1;

  /// One cached FindObjectsOfType answer (items are T* of the slot's type).
  struct TypeQuery {
    bool valid = false;
    bool (*matches)(Component*) = nullptr;  ///< whether a part is of the slot's type
    std::vector<void*> items;
  };
  static size_t NextTypeQuerySlot() {
    static size_t next = 0;
    return next++;
  }
  template <class T>
  static size_t TypeQuerySlot() {
    static const size_t slot = NextTypeQuerySlot();
    return slot;
  }
  TypeQuery& TypeQueryOf(size_t slot, bool includeInactive) const {
    const size_t i = slot * 2 + (includeInactive ? 1 : 0);
    if (typeQueries.size() <= i) typeQueries.resize(i + 1);
    return typeQueries[i];
  }
  void StructureChanged() { ++structureVersion; }
  /// Drops the kept answers `part` may be in (`activityOnly`: only those of active objects).
  void PartChanged(Component* part, bool activityOnly = false) const {
    for (size_t i = 0; i < typeQueries.size(); ++i) {
      TypeQuery& q = typeQueries[i];
      if (q.valid && !(activityOnly && (i & 1)) && q.matches(part)) q.valid = false;
    }
  }
  /// PartChanged for every part of `root` and its descendants.
  void SubtreeChanged(const Transform& root, bool activityOnly) const;

  std::vector<std::unique_ptr<EngineSystem>> systems;
  struct SystemSlot {
    const std::type_info* type;
    EngineSystem* system;
  };
  void SetSystemSlot(const std::type_info& type, EngineSystem* system);
  std::vector<SystemSlot> systemSlots;  ///< by the type each was added as
  std::vector<std::unique_ptr<GameObject>> owned;
  std::vector<GameObject*> order;
  std::vector<Ref<Component>> pendingStart;
  std::vector<Ref<Component>> pendingWake;
  std::vector<Ref<GameObject>> pendingDestroy;
  std::vector<Ref<Component>> pendingComponentDestroy;
  // Storage the queues above are drained through, kept between frames.
  std::vector<Ref<Component>> spareStart, spareWake, spareComponentDestroy;
  std::vector<Ref<GameObject>> spareDestroy;
  std::vector<GameObject*> spareSubtree;
  std::string activeScene;
  std::string sceneSettings = "{}";
  std::string requestedScene;
  bool sceneRequested = false;
  double accumulator = 0;
  int batchDepth = 0;
  int iterating = 0;
  bool needsCompact = false;
  /// What the next Compact has to look at: objects from this index of `order` and `owned` on
  /// (the first one destroyed since the last), and whether a part was destroyed on its own.
  size_t firstDead = SIZE_MAX;
  bool partsDestroyed = false;
  uint64_t structureVersion = 1;
  uint64_t usableVersion = 1;
  // ActivationChanged's subtree lists, one per nesting depth, kept for their storage.
  std::vector<std::unique_ptr<std::vector<GameObject*>>> activationLists;
  size_t activationDepth = 0;
  mutable std::vector<TypeQuery> typeQueries;
};
