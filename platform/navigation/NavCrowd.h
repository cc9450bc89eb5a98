#pragma once
#include <cstdint>
#include <limits>
#include <map>

#include "platform/core/Vector3.h"

class dtCrowd;
class NavMesh;

/// Movement settings of one crowd agent.
struct NavAgentParams {
  float radius = 0.5f;            ///< [units] (>= 0)
  float height = 2.0f;            ///< [units] (> 0)
  float speed = 3.5f;             ///< Top speed [units/s] (>= 0).
  float acceleration = 8.0f;      ///< Speed change limit [units/s^2] (>= 0).
  float angularSpeed = 120.0f;    ///< Turn rate of the facing [degrees/s] (>= 0).
  float stoppingDistance = 0.0f;  ///< Brakes once this close to the end of its path [units] (>= 0).
};

/// Handle of an agent in a NavCrowd; never reused by the same crowd. 0 is no agent.
using NavAgentId = uint32_t;

/// Agents that walk a NavMesh together, steering around each other (Detour's crowd).
///
/// Without a built mesh agents exist but stay where they are and report no path. Each agent keeps
/// its destination across a rebuilt mesh and replans on it. Given the same calls in the same order
/// the crowd moves the same way every run.
class NavCrowd {
 public:
  /// Remaining distance reported while it is unknown: no path, path pending, or no mesh.
  static constexpr float kUnknownDistance = std::numeric_limits<float>::infinity();

  /// `maxAgents` is the most agents the crowd takes. It starts with room for a few and grows as
  /// agents come (each step of the Detour crowd walks all its slots, so a small arena's crowd keeps
  /// few); growing re-places every agent as a rebuilt mesh does.
  explicit NavCrowd(int maxAgents = 128);
  ~NavCrowd();
  NavCrowd(const NavCrowd&) = delete;
  NavCrowd& operator=(const NavCrowd&) = delete;

  /// Walks `mesh` from now on (nullptr: none). The mesh must outlive the crowd or be detached; when it
  /// is rebuilt the crowd notices on its next call and places every agent on the new mesh.
  void SetNavMesh(NavMesh* mesh);

  /// Adds an agent at the nearest mesh point to `position`. Returns 0 (and logs an error) for
  /// non-finite input or a full crowd.
  NavAgentId AddAgent(Vector3 position, const NavAgentParams& params);
  /// Removes the agent at once; unknown ids are ignored.
  void RemoveAgent(NavAgentId id);
  bool Contains(NavAgentId id) const { return agents.count(id) != 0; }
  int AgentCount() const { return static_cast<int>(agents.size()); }

  /// Changes an agent's movement settings (non-finite or negative values are rejected with an error).
  void SetParams(NavAgentId id, const NavAgentParams& params);

  /// Asks the agent to walk to the nearest mesh point to `target`. Asking again for the same point
  /// keeps the current path rather than replanning. False when there is no mesh, the agent is off the
  /// mesh, no mesh point is near the target, or the input is not finite (logged as an error).
  bool SetDestination(NavAgentId id, Vector3 target);
  /// Forgets the destination; the agent slows to a halt.
  void ResetPath(NavAgentId id);

  /// A stopped agent holds still at once (velocity zero, not pushed by others) and keeps its
  /// destination and path; resuming walks on.
  void SetStopped(NavAgentId id, bool stopped);
  bool IsStopped(NavAgentId id) const;

  /// True while a requested path is still being searched.
  bool PathPending(NavAgentId id) const;
  /// True when the agent has a usable path (possibly partial) to walk.
  bool HasPath(NavAgentId id) const;
  /// True when the current path ends short of the destination (it cannot be reached).
  bool PathPartial(NavAgentId id) const;
  /// Length of the straight path from the agent to the end of its path [units], or
  /// kUnknownDistance while there is no path or it is pending.
  float RemainingDistance(NavAgentId id) const;
  /// RemainingDistance(id) < limit, without measuring the path when the agent is farther than
  /// `limit` from the path's end in a straight line (no path is shorter than that).
  bool RemainingBelow(NavAgentId id, float limit) const;

  /// Moves the agent to the nearest mesh point to `position` at once; it keeps its destination and
  /// replans from there. False when the point is not near the mesh (the agent then stands at
  /// `position`, off the mesh) or not finite (logged as an error, agent untouched).
  bool Warp(NavAgentId id, Vector3 position);

  Vector3 GetPosition(NavAgentId id) const;
  Vector3 GetVelocity(NavAgentId id) const;
  /// Facing about the vertical axis [degrees]: 0 looks along +z, 90 along +x. Turns towards the
  /// direction of motion at the agent's angular speed.
  float GetFacingYaw(NavAgentId id) const;
  void SetFacingYaw(NavAgentId id, float yawDegrees);

  /// Advances every agent by `dt` [s]. Non-finite or non-positive steps do nothing.
  void Update(float dt);

 private:
  struct Agent {
    NavAgentParams params;
    int crowdIndex = -1;  // slot in the Detour crowd, -1 when not placed on a mesh
    Vector3 position;
    Vector3 velocity;
    float yaw = 0.0f;
    bool stopped = false;
    Vector3 holdPosition;  // where a stopped agent is kept
    bool hasDestination = false;
    Vector3 destination;   // as asked by the caller
    bool braking = false;  // within stopping distance, top speed held at zero
    mutable float remainingCache = kUnknownDistance;
    mutable uint32_t remainingStamp = 0;  // 0: cache empty
  };

  Agent* Find(NavAgentId id);
  const Agent* Find(NavAgentId id) const;
  /// True while the Detour crowd matches the current mesh.
  bool Bound() const;
  /// Rebuilds the Detour crowd after a mesh change.
  void Sync();
  void Place(Agent& agent);
  bool RequestTarget(Agent& agent);
  void ApplyCrowdParams(Agent& agent);
  float ComputeRemaining(const Agent& agent) const;

  int maxAgents;
  int capacity;  // slots of the Detour crowd, at most maxAgents
  NavMesh* navMesh = nullptr;
  dtCrowd* crowd = nullptr;
  uint32_t boundVersion = 0;
  bool boundToMesh = false;
  uint32_t stamp = 1;  // bumped whenever cached distances may change
  NavAgentId nextId = 1;
  std::map<NavAgentId, Agent> agents;
};
