/*
 * Forwards an agent component's movement requests and path queries to the navigation system's
 * crowd, addressed by id. Enabling registers the agent with the system and disabling removes it;
 * in between, calls reach the crowd through Crowd(), and without a crowd they fall back to
 * defaults. The destination and stopped flag are also held here, so they can be set or read apart
 * from the crowd's state.
 */
#include "platform/navigation/NavMeshAgent.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/navigation/NavigationSystem.h"

NavAgentParams NavMeshAgent::Params() const {
  NavAgentParams p;
  p.radius = radius;
  p.height = height;
  p.speed = speed;
  p.acceleration = acceleration;
  p.angularSpeed = angularSpeed;
  p.stoppingDistance = stoppingDistance;
  return p;
}

NavCrowd* NavMeshAgent::Crowd() const {
  return system && id ? &system->Crowd() : nullptr;
}

void NavMeshAgent::OnEnable() {
  NavigationSystem::Of(GetEngine()).AddAgent(*this);
}

void NavMeshAgent::OnDisable() {
  if (system) system->RemoveAgent(*this);
}

bool NavMeshAgent::SetDestination(Vector3 target) {
  if (!target.IsFinite()) {
    Log::Error("NavMeshAgent::SetDestination: non-finite target on " + gameObject->name);
    return false;
  }
  NavCrowd* crowd = Crowd();
  if (!crowd) return false;
  // Recorded before the crowd answers, so GetDestination() returns this target even when the crowd
  // refuses it.
  hasDestination = true;
  destination = target;
  return crowd->SetDestination(id, target);
}

Vector3 NavMeshAgent::GetDestination() const {
  return hasDestination ? destination : transform->GetPosition();
}

void NavMeshAgent::ResetPath() {
  hasDestination = false;
  if (NavCrowd* crowd = Crowd()) crowd->ResetPath(id);
}

void NavMeshAgent::SetStopped(bool value) {
  stopped = value;
  if (NavCrowd* crowd = Crowd()) crowd->SetStopped(id, value);
}

bool NavMeshAgent::PathPending() const {
  NavCrowd* crowd = Crowd();
  return crowd && crowd->PathPending(id);
}

bool NavMeshAgent::HasPath() const {
  NavCrowd* crowd = Crowd();
  return crowd && crowd->HasPath(id);
}

float NavMeshAgent::RemainingDistance() const {
  NavCrowd* crowd = Crowd();
  return crowd ? crowd->RemainingDistance(id) : NavCrowd::kUnknownDistance;
}

bool NavMeshAgent::RemainingDistanceBelow(float limit) const {
  NavCrowd* crowd = Crowd();
  // Outside the crowd the distance counts as infinite, so the result is false for any finite
  // limit.
  return crowd ? crowd->RemainingBelow(id, limit) : NavCrowd::kUnknownDistance < limit;
}

bool NavMeshAgent::Warp(Vector3 position) {
  NavCrowd* crowd = Crowd();
  if (!crowd) return false;
  bool onMesh = crowd->Warp(id, position);
  // A false from the crowd does not by itself skip PlaceObject(); a non-finite position does.
  if (!position.IsFinite()) return false;
  system->PlaceObject(*this);
  return onMesh;
}

Vector3 NavMeshAgent::GetVelocity() const {
  NavCrowd* crowd = Crowd();
  return crowd ? crowd->GetVelocity(id) : Vector3::Zero();
}
