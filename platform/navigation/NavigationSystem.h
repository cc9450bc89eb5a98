#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/core/Object.h"
#include "platform/core/Vector3.h"
#include "platform/navigation/NavCrowd.h"
#include "platform/navigation/NavMesh.h"

class Engine;
class NavMeshAgent;
class NavMeshSource;

/// The scene's navigation: builds the mesh from the scene's NavMeshSource boxes when a scene loads
/// (settings from NavMeshSettings, else the scene settings' "navigation" entry, else defaults),
/// rebuilds it when a source appears, disappears or moves, and every frame advances the crowd and
/// moves each agent's object.
class NavigationSystem : public EngineSystem {
 public:
  /// The engine's navigation system, added on first use.
  static NavigationSystem& Of(Engine& engine);

  void SceneLoaded(Engine& engine) override;
  void Frame(Engine& engine, float dt) override;
  void ObjectDestroyed(GameObject& object) override;

  /// Builds the mesh now from the scene's sources. A scene with neither sources nor agents has no
  /// mesh and logs nothing; otherwise a failed build is logged as an error and agents stay put.
  bool Rebuild(Engine& engine);
  /// Asks for a rebuild before the next crowd update.
  void MarkDirty() { dirty = true; }

  NavMesh& Mesh() { return mesh; }
  NavCrowd& Crowd() { return crowd; }
  int AgentCount() const { return static_cast<int>(agents.size()); }

  // Used by NavMeshAgent.
  void AddAgent(NavMeshAgent& agent);
  void RemoveAgent(NavMeshAgent& agent);
  /// Writes the agent's crowd position to its object.
  void PlaceObject(NavMeshAgent& agent);

 private:
  struct SourceStamp {
    Ref<NavMeshSource> source;
    uint64_t version = 0;
    bool walkable = false;
    Vector3 center, size;
  };
  bool SourcesChanged() const;

  NavMesh mesh;    // declared before the crowd, which points into it
  NavCrowd crowd;
  std::vector<NavMeshAgent*> agents;  // registered on enable, removed on disable
  std::vector<SourceStamp> sources;   // what the current mesh was built from
  bool dirty = true;
};
