#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/core/Object.h"
#include "platform/core/TransformWatcher.h"
#include "platform/core/Vector3.h"
#include "platform/navigation/NavCrowd.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavSourceCollector.h"

class Engine;
class NavMeshAgent;

/// The scene's navigation: builds the mesh from the scene's static geometry when a scene loads
/// (what counts: NavSourceCollector; settings from NavMeshSettings, else the scene settings'
/// "navigation" entry, else defaults), rebuilds it when a source appears, disappears or moves, and
/// every frame advances the crowd and moves each agent's object. The first rebuild after a change
/// happens in that frame; a source that keeps moving rebuilds at most every kMinRebuildInterval.
/// The recorded sources are compared with the scene only in frames after something that may have
/// changed one: a source's object moved or had a watched field written, parts or objects came,
/// went, were enabled or disabled or marked for destruction, or the layer table's navigation
/// layers changed.
class NavigationSystem : public EngineSystem {
 public:
  NavigationSystem() = default;
  NavigationSystem(const NavigationSystem&) = delete;
  NavigationSystem& operator=(const NavigationSystem&) = delete;
  ~NavigationSystem() override;

  /// Shortest time between two rebuilds caused by changes in the scene [s, unscaled].
  static constexpr double kMinRebuildInterval = 0.25;

  /// The engine's navigation system, added on first use.
  static NavigationSystem& Of(Engine& engine);

  void SceneLoaded(Engine& engine) override;
  void Frame(Engine& engine, float dt) override;
  void ObjectDestroyed(GameObject& object) override;
  FramePhase Phase() const override { return FramePhase::Navigation; }

  /// Builds the mesh now from the scene's sources. A scene with neither sources nor agents has no
  /// mesh and logs nothing; otherwise a failed build is logged as an error and agents stay put.
  bool Rebuild(Engine& engine);
  /// Asks for a rebuild before the next crowd update.
  void MarkDirty() { dirty = true; }

  /// The mesh; the build a scene load asks for happens on first use or in the first frame,
  /// whichever comes first, so that what the first Start hooks place is in it.
  NavMesh& Mesh() {
    if (loadBuildPending) BuildForLoad();
    return mesh;
  }
  NavCrowd& Crowd() {
    if (loadBuildPending) BuildForLoad();
    return crowd;
  }
  int AgentCount() const { return static_cast<int>(agents.size()); }

  // Used by NavMeshAgent.
  void AddAgent(NavMeshAgent& agent);
  void RemoveAgent(NavMeshAgent& agent);
  /// Writes the agent's crowd position to its object.
  void PlaceObject(NavMeshAgent& agent);

 private:
  /// Told when a recorded source's object moves or has a watched field written.
  struct SourceWatcher final : TransformWatcher {
    NavigationSystem* system = nullptr;
    Transform* watched = nullptr;
    void TransformChanged() override { system->sourcesEdited = true; }
  };

  bool SceneChanged(Engine& engine);
  /// Whether anything happened since the last look that may have changed a recorded source.
  bool SourcesMayHaveChanged(Engine& engine);
  /// Hooks a watcher on the object of every recorded source, dropping the earlier ones.
  void WatchSources(Engine& engine);
  void UnwatchSources();
  void BuildForLoad();
  static NavMeshBuildSettings BuildSettings(Engine& engine);

  NavMesh mesh;  // declared before the crowd, which points into it
  NavCrowd crowd;
  std::vector<NavMeshAgent*> agents;    // registered on enable, removed on disable
  std::vector<NavSourceEntry> sources;  // what the current mesh was built from
  // One watcher per object of `sources`.
  std::vector<std::unique_ptr<SourceWatcher>> watchers;
  bool sourcesEdited = true;  // a watcher fired since the last look
  // A source's shape has fields no watcher sees (a mesh collider's mesh): looked at every frame.
  bool unwatchedShapes = false;
  // What the engine's structure and usable versions and the layer table's navigation masks were at
  // the last look.
  uint64_t seenStructure = 0;
  uint64_t seenUsable = 0;
  uint32_t seenWalkableLayers = 0;
  uint32_t seenIgnoredLayers = 0;
  static constexpr uint64_t kNoPhysics = ~uint64_t{0};
  uint64_t staticSolidVersion =
      kNoPhysics;                    // physics' static solid bodies at the last look; a change means a rescan
  double lastChangeRebuild = -1e30;  // [s, unscaled]
  bool warnedRebuilds = false;
  bool dirty = true;
  bool loadBuildPending = false;            // SceneLoaded asked for a build that has not run yet
  Engine* loadedEngine = nullptr;           // the engine of that load
  std::vector<NavSourceEntry> loadSources;  // the sources as the load left them
  std::vector<float> yawBefore;             // per agent, reused every frame
};
