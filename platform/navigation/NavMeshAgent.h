#pragma once
#include "platform/core/Component.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Reflection.h"
#include "platform/navigation/NavCrowd.h"

class NavigationSystem;

/// Walks its object over the scene's navigation mesh: the object follows the agent each frame and
/// turns (about the vertical only) to face its motion at `angularSpeed`. Settings may change at any
/// time. While disabled, or before it is enabled, the agent is not in the crowd: it has no path and
/// SetDestination fails. Destroying the object removes the agent from the crowd at once.
class NavMeshAgent : public Component {
  BY_COMPONENT("NavMeshAgent")

 public:
  float speed = 3.5f;             ///< top speed [units/s]
  float acceleration = 8.0f;      ///< [units/s^2]
  float angularSpeed = 120.0f;    ///< turn rate [degrees/s]
  float stoppingDistance = 0.0f;  ///< brakes this close to the end of its path [units]
  float radius = 0.5f;            ///< [units]
  float height = 2.0f;            ///< [units]

  /// Heads for the nearest mesh point to `target`; the same target again keeps the current path.
  /// False when off the mesh, without a mesh, disabled, or for a non-finite target (logged).
  bool SetDestination(Vector3 target);
  /// The last target asked for (the agent's position when none).
  Vector3 GetDestination() const;
  /// Forgets the destination and slows to a halt.
  void ResetPath();

  /// A stopped agent holds still and keeps its path; clearing the flag walks on. Kept while disabled.
  bool IsStopped() const { return stopped; }
  void SetStopped(bool value);

  /// True while a path is being searched.
  bool PathPending() const;
  bool HasPath() const;
  /// Length of the rest of the path [units]; +infinity while there is no path or it is pending.
  float RemainingDistance() const;
  /// RemainingDistance() < limit, cheaper while the agent is far from the end of its path.
  bool RemainingDistanceBelow(float limit) const;
  /// Moves the agent and its object at once to the nearest mesh point; keeps the destination.
  bool Warp(Vector3 position);
  /// [units/s]
  Vector3 GetVelocity() const;

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<NavMeshAgent>& t) {
    t.Field("speed", &NavMeshAgent::speed)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Field("radius", &NavMeshAgent::radius)
        .Field("height", &NavMeshAgent::height);
  }

 private:
  friend class NavigationSystem;
  NavAgentParams Params() const;
  NavCrowd* Crowd() const;

  NavigationSystem* system = nullptr;  // set while in the crowd
  NavAgentId id = 0;
  bool stopped = false;
  bool hasDestination = false;
  Vector3 destination;
  // What the system last wrote to the transform, to notice moves made by others.
  Vector3 placedPosition;
  Quaternion placedRotation;
  NavAgentParams pushedParams;
};
