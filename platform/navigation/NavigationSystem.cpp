#include "platform/navigation/NavigationSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSettings.h"
#include "platform/physics/PhysicsWorld.h"

namespace {
// Positions closer than this are the same place: a world position read back from a transform can
// differ from what was written by rounding [units].
constexpr float kMovedTolerance = 1e-4f;

float YawOf(Quaternion rotation) {
  Vector3 f = rotation * Vector3::Forward();
  if (f.x * f.x + f.z * f.z < 1e-12f) return 0.0f;
  return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}

bool SameParams(const NavAgentParams& a, const NavAgentParams& b) {
  // Bitwise, so a NaN setting is reported once rather than every frame.
  return std::memcmp(&a, &b, sizeof(NavAgentParams)) == 0;
}

// The scene file's "settings": {"navigation": {...}} entry, over the defaults.
NavMeshBuildSettings SettingsFromScene(const std::string& sceneSettings) {
  NavMeshBuildSettings s;
  nlohmann::json doc = nlohmann::json::parse(sceneSettings, nullptr, false);
  if (!doc.is_object() || !doc.contains("navigation")) return s;
  const nlohmann::json& nav = doc["navigation"];
  if (!nav.is_object()) {
    Log::Warning("Scene settings: \"navigation\" is not an object; using default navigation settings");
    return s;
  }
  struct Key {
    const char* name;
    float* value;
  };
  const Key keys[] = {{"agentRadius", &s.agentRadius}, {"agentHeight", &s.agentHeight},
                      {"maxClimb", &s.maxClimb},       {"maxSlope", &s.maxSlope},
                      {"cellSize", &s.cellSize},       {"cellHeight", &s.cellHeight}};
  for (auto it = nav.begin(); it != nav.end(); ++it) {
    const Key* key =
        std::find_if(std::begin(keys), std::end(keys), [&](const Key& k) { return it.key() == k.name; });
    if (key == std::end(keys)) {
      Log::Warning("Scene settings: unknown navigation setting \"" + it.key() + "\"");
    } else if (!it.value().is_number()) {
      Log::Warning("Scene settings: navigation setting \"" + it.key() + "\" is not a number");
    } else {
      *key->value = it.value().get<float>();
    }
  }
  return s;
}
}  // namespace

NavigationSystem::~NavigationSystem() {
  UnwatchSources();
}

NavigationSystem& NavigationSystem::Of(Engine& engine) {
  if (NavigationSystem* s = engine.GetSystem<NavigationSystem>()) return *s;
  NavigationSystem* s = engine.AddSystem(std::make_unique<NavigationSystem>());
  s->crowd.SetNavMesh(&s->mesh);
  return *s;
}

NavMeshBuildSettings NavigationSystem::BuildSettings(Engine& engine) {
  NavMeshBuildSettings settings = SettingsFromScene(engine.SceneSettings());
  if (NavMeshSettings* component = engine.FindObjectOfType<NavMeshSettings>();
      component && component->IsEnabled()) {
    settings = component->ToBuildSettings();
  }
  return settings;
}

void NavigationSystem::SceneLoaded(Engine& engine) {
  // Built on first use or in the first frame, after the Start hooks have placed what they place,
  // so that a load pays for one build instead of two.
  lastChangeRebuild = -1e30;
  loadedEngine = &engine;
  NavMeshGeometry geometry;
  loadSources = NavSourceCollector::Collect(engine, &geometry);
  // Input the build refuses is reported at load, as a build at once would.
  if (!(loadSources.empty() && agents.empty()) &&
      !NavMesh::InputProblem(geometry, BuildSettings(engine)).empty()) {
    Rebuild(engine);
    return;
  }
  loadBuildPending = true;
}

void NavigationSystem::BuildForLoad() {
  Engine& engine = *loadedEngine;
  Rebuild(engine);
  // Geometry that changed after the load counts as a change-driven rebuild, as it would have
  // had the load built at once.
  if (!(sources == loadSources)) lastChangeRebuild = engine.time.unscaledTime;
  loadSources.clear();
}

bool NavigationSystem::Rebuild(Engine& engine) {
  dirty = false;
  loadBuildPending = false;
  NavMeshGeometry geometry;
  sources = NavSourceCollector::Collect(engine, &geometry);
  WatchSources(engine);
  PhysicsWorld* physics = engine.GetSystem<PhysicsWorld>();
  staticSolidVersion = physics ? physics->StaticSolidVersion() : kNoPhysics;
  if (sources.empty() && agents.empty()) {
    if (mesh.IsBuilt()) mesh.Clear();
    return false;
  }
  bool built = mesh.Build(geometry, BuildSettings(engine));
  crowd.SetNavMesh(&mesh);
  return built;
}

void NavigationSystem::WatchSources(Engine& engine) {
  UnwatchSources();
  unwatchedShapes = false;
  for (const NavSourceEntry& e : sources) {
    Component* part = e.part.Get();
    if (!part) continue;
    // A mesh collider's mesh and triangles are plain fields: such a source is compared every frame.
    if (e.shape.type == ShapeType::TriangleMesh) unwatchedShapes = true;
    Transform* t = part->transform;
    bool hooked = false;
    for (const auto& w : watchers) hooked = hooked || w->watched == t;
    if (hooked) continue;
    auto w = std::make_unique<SourceWatcher>();
    w->system = this;
    w->watched = t;
    t->AddWatcher(*w);
    watchers.push_back(std::move(w));
  }
  sourcesEdited = false;
  seenStructure = engine.StructureVersion();
  seenUsable = engine.UsableVersion();
  seenWalkableLayers = engine.layers.navigationWalkable;
  seenIgnoredLayers = engine.layers.navigationIgnored;
}

void NavigationSystem::UnwatchSources() {
  for (const auto& w : watchers) w->watched->RemoveWatcher(*w);
  watchers.clear();
}

bool NavigationSystem::SourcesMayHaveChanged(Engine& engine) {
  const bool may = sourcesEdited || unwatchedShapes || engine.StructureVersion() != seenStructure ||
                   engine.UsableVersion() != seenUsable ||
                   engine.layers.navigationWalkable != seenWalkableLayers ||
                   engine.layers.navigationIgnored != seenIgnoredLayers;
  sourcesEdited = false;
  seenStructure = engine.StructureVersion();
  seenUsable = engine.UsableVersion();
  seenWalkableLayers = engine.layers.navigationWalkable;
  seenIgnoredLayers = engine.layers.navigationIgnored;
  return may;
}

bool NavigationSystem::SceneChanged(Engine& engine) {
  if (dirty) return true;
  if (SourcesMayHaveChanged(engine) && NavSourceCollector::AnyChanged(sources)) return true;
  // A new source collider shows up as a static solid body entering the physics world; only
  // then is the whole scene looked through (bricks and characters come and go all the time).
  PhysicsWorld* physics = engine.GetSystem<PhysicsWorld>();
  const uint64_t version = physics ? physics->StaticSolidVersion() : kNoPhysics;
  if (version == staticSolidVersion) return false;
  staticSolidVersion = version;
  return !(NavSourceCollector::Collect(engine, nullptr) == sources);
}

void NavigationSystem::Frame(Engine& engine, float dt) {
  if (loadBuildPending) {
    BuildForLoad();
  } else if (SceneChanged(engine)) {
    double now = engine.time.unscaledTime;
    if (now - lastChangeRebuild >= kMinRebuildInterval) {
      lastChangeRebuild = now;
      Rebuild(engine);
    } else {
      dirty = true;
      if (!warnedRebuilds) {
        Log::Warning("Navigation geometry keeps changing; the navmesh is rebuilt at most every 0.25 s");
        warnedRebuilds = true;
      }
    }
  }
  if (agents.empty()) return;

  // Take in what the game changed since the last frame: moved or turned objects, new settings.
  yawBefore.clear();
  for (NavMeshAgent* a : agents) {
    if (!Vector3::ApproxEqual(a->transform->GetPosition(), a->placedPosition, kMovedTolerance)) {
      crowd.Warp(a->id, a->transform->GetPosition());
      PlaceObject(*a);
    }
    Quaternion rotation = a->transform->GetRotation();
    if (!(rotation == a->placedRotation)) {
      crowd.SetFacingYaw(a->id, YawOf(rotation));
      a->placedRotation = rotation;
    }
    NavAgentParams params = a->Params();
    if (!SameParams(params, a->pushedParams)) {
      crowd.SetParams(a->id, params);
      a->pushedParams = params;
    }
    yawBefore.push_back(crowd.GetFacingYaw(a->id));
  }

  crowd.Update(dt);

  for (size_t i = 0; i < agents.size(); ++i) {
    NavMeshAgent* a = agents[i];
    PlaceObject(*a);
    float turn = crowd.GetFacingYaw(a->id) - yawBefore[i];
    if (turn != 0.0f) {
      // Turn about the world vertical only, keeping any tilt the object has.
      a->transform->SetRotation(Quaternion::AngleAxis(turn, Vector3::Up()) * a->transform->GetRotation());
      a->placedRotation = a->transform->GetRotation();
    }
  }
}

void NavigationSystem::PlaceObject(NavMeshAgent& agent) {
  Vector3 p = crowd.GetPosition(agent.id);
  if (!Vector3::ApproxEqual(agent.transform->GetPosition(), p, 0.0f)) agent.transform->SetPosition(p);
  agent.placedPosition = agent.transform->GetPosition();
}

void NavigationSystem::AddAgent(NavMeshAgent& agent) {
  if (agent.system) return;
  NavAgentParams params = agent.Params();
  NavAgentId id = crowd.AddAgent(agent.transform->GetPosition(), params);
  if (!id) return;  // the crowd logged why
  agent.system = this;
  agent.id = id;
  agent.hasDestination = false;
  agent.pushedParams = params;
  agent.placedPosition = agent.transform->GetPosition();
  agent.placedRotation = agent.transform->GetRotation();
  crowd.SetFacingYaw(id, YawOf(agent.placedRotation));
  crowd.SetStopped(id, agent.stopped);
  agents.push_back(&agent);
}

void NavigationSystem::RemoveAgent(NavMeshAgent& agent) {
  if (agent.system != this) return;
  crowd.RemoveAgent(agent.id);
  std::erase(agents, &agent);
  agent.system = nullptr;
  agent.id = 0;
}

void NavigationSystem::ObjectDestroyed(GameObject& object) {
  // The object's transform goes with it: its watcher is unhooked now.
  for (size_t i = 0; i < watchers.size(); ++i) {
    if (watchers[i]->watched != object.transform) continue;
    object.transform->RemoveWatcher(*watchers[i]);
    watchers.erase(watchers.begin() + static_cast<std::ptrdiff_t>(i));
    sourcesEdited = true;
    break;
  }
  // Parts leave on disable; this catches an agent whose disable hook never ran.
  std::vector<NavMeshAgent*> leaving;
  for (NavMeshAgent* a : agents)
    if (a->gameObject == &object) leaving.push_back(a);
  for (NavMeshAgent* a : leaving) RemoveAgent(*a);
}
