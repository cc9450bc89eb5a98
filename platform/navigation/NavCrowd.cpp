/*
 * Moves agents over a NavMesh by mirroring a map of agent records into a Detour crowd. The records
 * hold the lasting state, while the Detour crowd is disposable: Sync frees it when the mesh or the
 * capacity changes and refills a new one from the records through Place and RequestTarget. Update
 * syncs, decides who brakes, steps the crowd and copies positions and velocities back. Bound
 * guards the use of crowd slots, and the const path queries report no path while it is false.
 * Cached path lengths are tied to the stamp counter, so code that moves an agent or changes its
 * target has to bump it.
 */
#include "platform/navigation/NavCrowd.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/navigation/NavMesh.h"

namespace {
// Neighbour grid cell size and placement search box of the Detour crowd are derived from this [units].
constexpr float kCrowdMaxRadius = 2.0f;
constexpr int kMaxCorners = 256;
// Slots of a new Detour crowd; it doubles when full, up to the crowd's limit.
constexpr int kInitialCapacity = 8;
// Two asked-for destinations closer than this are the same one [units].
constexpr float kSameTargetDistance = 1e-3f;
// Below this speed an agent keeps its facing [units/s].
constexpr float kMinTurnSpeed = 0.01f;
constexpr unsigned char kMovingFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE |
                                       DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;

Vector3 FromDetour(const float* v) {
  return {v[0], v[1], v[2]};
}
const float* ToDetour(const Vector3& v) {
  return &v.x;
}

bool ParamsValid(const NavAgentParams& p) {
  for (float v : {p.radius, p.height, p.speed, p.acceleration, p.angularSpeed, p.stoppingDistance}) {
    if (!std::isfinite(v) || v < 0.0f) return false;
  }
  return p.height > 0.0f;
}

// Shortest signed turn, within [-180, 180]. From 350 to 10 the raw difference is -340, which is
// below -180 and so becomes +20.
float DeltaAngle(float from, float to) {
  float d = std::fmod(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

// Lands exactly on the target in the last step, so the angle does not overshoot. Other results are
// not wrapped: from 358 towards 10 by 5 gives 363, which DeltaAngle copes with next time.
float MoveTowardsAngle(float current, float target, float maxDelta) {
  float d = DeltaAngle(current, target);
  if (std::fabs(d) <= maxDelta) return target;
  return current + (d > 0.0f ? maxDelta : -maxDelta);
}

bool IsPending(unsigned char state) {
  return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}
}  // namespace

// The capacity reads the member maxAgents, which is declared first and so already clamped to at
// least 1. A limit of 20 gives capacities of 8, 16 and then 20.
NavCrowd::NavCrowd(int maxAgents_)
    : maxAgents(std::max(1, maxAgents_)), capacity(std::min(maxAgents, kInitialCapacity)) {}

NavCrowd::~NavCrowd() {
  dtFreeCrowd(crowd);
}

NavCrowd::Agent* NavCrowd::Find(NavAgentId id) {
  auto it = agents.find(id);
  return it == agents.end() ? nullptr : &it->second;
}

const NavCrowd::Agent* NavCrowd::Find(NavAgentId id) const {
  auto it = agents.find(id);
  return it == agents.end() ? nullptr : &it->second;
}

// The version test catches a mesh rebuilt in place, where the pointer is the same but the Detour
// mesh behind it is gone.
bool NavCrowd::Bound() const {
  return crowd && navMesh && navMesh->IsBuilt() && boundToMesh && boundVersion == navMesh->Version();
}

void NavCrowd::SetNavMesh(NavMesh* mesh) {
  navMesh = mesh;
  // Another mesh may carry the same version number, so the flag is dropped to force a rebuild.
  boundToMesh = false;
  Sync();
}

void NavCrowd::Sync() {
  bool wanted = navMesh && navMesh->IsBuilt();
  if (wanted ? Bound() : crowd == nullptr) return;

  // The old crowd may point at a freed mesh: only free it, never query it.
  dtFreeCrowd(crowd);
  crowd = nullptr;
  boundToMesh = false;
  ++stamp;
  // Slot numbers of the freed crowd mean nothing in the next one. Destinations, stop flags and
  // positions stay, so the agents can be placed again.
  for (auto& [id, agent] : agents) {
    agent.crowdIndex = -1;
    agent.velocity = Vector3::Zero();
    agent.braking = false;
  }
  if (!wanted) return;

  crowd = dtAllocCrowd();
  if (!crowd || !crowd->init(capacity, kCrowdMaxRadius, navMesh->DetourMesh())) {
    Log::Error("NavCrowd: could not initialise the crowd");
    dtFreeCrowd(crowd);
    crowd = nullptr;
    return;
  }
  // Medium-quality adaptive sampling: the main cost per agent, and plenty for an open arena.
  dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
  avoidance.velBias = 0.5f;
  avoidance.adaptiveDivs = 5;
  avoidance.adaptiveRings = 2;
  avoidance.adaptiveDepth = 2;
  crowd->setObstacleAvoidanceParams(0, &avoidance);
  *crowd->getEditableFilter(0) = navMesh->Filter();
  // Set before the loop below, because ApplyCrowdParams and RequestTarget check Bound and would
  // otherwise do nothing.
  boundVersion = navMesh->Version();
  boundToMesh = true;

  for (auto& [id, agent] : agents) {
    Place(agent);
    if (agent.hasDestination) RequestTarget(agent);
  }
}

// Puts the record into a slot of the current crowd and reads the snapped position back. Without a
// crowd or a free slot, crowdIndex stays -1. An agent too far from the mesh still gets a slot, but
// in Detour's invalid state, which RequestTarget and Warp test for.
void NavCrowd::Place(Agent& agent) {
  agent.crowdIndex = -1;
  if (!crowd) return;
  dtCrowdAgentParams p{};
  p.radius = agent.params.radius;
  p.height = agent.params.height;
  p.maxAcceleration = agent.params.acceleration;
  p.maxSpeed = agent.params.speed;
  // Both ranges scale with the agent but have a minimum: a radius of 0.5 gives 6 and 15 units, a
  // radius of 0 gives 1 and 5.
  p.collisionQueryRange = std::max(agent.params.radius * 12.0f, 1.0f);
  p.pathOptimizationRange = std::max(agent.params.radius * 30.0f, 5.0f);
  p.separationWeight = 2.0f;
  p.updateFlags = kMovingFlags;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  // Snap to the mesh ourselves so that placement uses the same search as destinations.
  Vector3 onMesh;
  Vector3 start = navMesh->FindNearestPolygon(agent.position, NavMesh::kDefaultSearchExtents, &onMesh)
                      ? onMesh
                      : agent.position;
  int index = crowd->addAgent(ToDetour(start), &p);
  if (index < 0) {
    Log::Error("NavCrowd: the crowd is full; agent not placed");
    return;
  }
  agent.crowdIndex = index;
  agent.position = FromDetour(crowd->getAgent(index)->npos);
  agent.braking = false;
  // The hold point must be the snapped position, or Update would keep pulling a stopped agent
  // towards a spot off the mesh.
  if (agent.stopped) agent.holdPosition = agent.position;
  ApplyCrowdParams(agent);
}

NavAgentId NavCrowd::AddAgent(Vector3 position, const NavAgentParams& params) {
  if (!position.IsFinite()) {
    Log::Error("NavCrowd::AddAgent: non-finite position");
    return 0;
  }
  if (!ParamsValid(params)) {
    Log::Error("NavCrowd::AddAgent: agent settings must be finite and not negative (height positive)");
    return 0;
  }
  Sync();
  if (static_cast<int>(agents.size()) >= maxAgents) {
    Log::Error("NavCrowd::AddAgent: the crowd is full");
    return 0;
  }
  // Growth comes before the new record exists, so the rebuild places just the earlier agents and
  // Place below handles the new one. Without a mesh only the number changes, for use by a later
  // crowd.
  if (static_cast<int>(agents.size()) >= capacity) {
    capacity = std::min(maxAgents, capacity * 2);
    boundToMesh = false;  // a Detour crowd with more slots, every agent placed on it again
    Sync();
  }
  NavAgentId id = nextId++;
  Agent& agent = agents[id];
  agent.params = params;
  agent.position = position;
  agent.holdPosition = position;
  Place(agent);
  ++stamp;
  return id;
}

void NavCrowd::RemoveAgent(NavAgentId id) {
  Agent* agent = Find(id);
  if (!agent) return;
  // Slot numbers are valid only while Bound holds; a stale crowd is left alone here and freed by
  // the next Sync.
  if (Bound() && agent->crowdIndex >= 0) crowd->removeAgent(agent->crowdIndex);
  agents.erase(id);
  ++stamp;
}

void NavCrowd::SetParams(NavAgentId id, const NavAgentParams& params) {
  Agent* agent = Find(id);
  if (!agent) return;
  if (!ParamsValid(params)) {
    Log::Error("NavCrowd::SetParams: agent settings must be finite and not negative (height positive)");
    return;
  }
  agent->params = params;
  Sync();
  ApplyCrowdParams(*agent);
}

// Starts from the slot's present parameters, so the query ranges and separation weight from Place
// carry over. Stopping and braking both work through a top speed of zero, which leaves the path
// intact.
void NavCrowd::ApplyCrowdParams(Agent& agent) {
  if (!Bound() || agent.crowdIndex < 0) return;
  const dtCrowdAgent* ag = crowd->getAgent(agent.crowdIndex);
  dtCrowdAgentParams p = ag->params;
  bool held = agent.stopped || agent.braking;
  p.radius = agent.params.radius;
  p.height = agent.params.height;
  p.maxAcceleration = agent.params.acceleration;
  p.maxSpeed = held ? 0.0f : agent.params.speed;
  // A held agent samples no avoidance velocities (there is no speed to sample).
  p.updateFlags =
      held ? static_cast<unsigned char>(kMovingFlags & ~DT_CROWD_OBSTACLE_AVOIDANCE) : kMovingFlags;
  crowd->updateAgentParameters(agent.crowdIndex, &p);
}

// Finds the goal on the mesh and hands it to Detour. True means the request was accepted; the path
// search itself runs in later Update calls.
bool NavCrowd::RequestTarget(Agent& agent) {
  if (!Bound() || agent.crowdIndex < 0) return false;
  if (crowd->getAgent(agent.crowdIndex)->state == DT_CROWDAGENT_STATE_INVALID) return false;
  Vector3 onMesh;
  dtPolyRef ref = navMesh->FindNearestPolygon(agent.destination, NavMesh::kDefaultSearchExtents, &onMesh);
  if (!ref) {
    // A goal inside a carved obstacle (a building's footprint) still finds the floor around it.
    ref = navMesh->FindNearestPolygon(agent.destination, NavMesh::kDefaultSearchExtents * 10.0f, &onMesh);
  }
  ++stamp;
  if (!ref) {
    // The old target is dropped too, so the agent does not keep walking to its previous
    // destination.
    crowd->resetMoveTarget(agent.crowdIndex);
    return false;
  }
  return crowd->requestMoveTarget(agent.crowdIndex, ref, ToDetour(onMesh));
}

bool NavCrowd::SetDestination(NavAgentId id, Vector3 target) {
  Agent* agent = Find(id);
  if (!agent) return false;
  if (!target.IsFinite()) {
    Log::Error("NavCrowd::SetDestination: non-finite target ignored");
    return false;
  }
  Sync();
  // The comparison is with the stored destination, so slow drift adds up: with steps of 0.0004
  // units the first two are ignored and the third, at 0.0012, replans. A failed target is
  // requested again even for the same point.
  if (agent->hasDestination && Vector3::Distance(agent->destination, target) < kSameTargetDistance &&
      Bound() && agent->crowdIndex >= 0) {
    unsigned char state = crowd->getAgent(agent->crowdIndex)->targetState;
    if (state == DT_CROWDAGENT_TARGET_VALID || IsPending(state)) return true;
  }
  // Stored even if the request below fails, so a later Sync can ask again on a new mesh.
  agent->hasDestination = true;
  agent->destination = target;
  agent->braking = false;
  bool ok = RequestTarget(*agent);
  ApplyCrowdParams(*agent);
  return ok;
}

void NavCrowd::ResetPath(NavAgentId id) {
  Agent* agent = Find(id);
  if (!agent) return;
  agent->hasDestination = false;
  agent->braking = false;
  Sync();
  if (Bound() && agent->crowdIndex >= 0) {
    crowd->resetMoveTarget(agent->crowdIndex);
    ApplyCrowdParams(*agent);
  }
  ++stamp;
}

// Sync runs before the flag changes, so the hold point is a position on the current mesh.
// Repeating the same state returns early and keeps the first hold point.
void NavCrowd::SetStopped(NavAgentId id, bool stopped) {
  Agent* agent = Find(id);
  if (!agent || agent->stopped == stopped) return;
  Sync();
  agent->stopped = stopped;
  if (stopped) {
    agent->holdPosition = agent->position;
    agent->velocity = Vector3::Zero();
    if (Bound() && agent->crowdIndex >= 0) {
      dtCrowdAgent* ag = crowd->getEditableAgent(agent->crowdIndex);
      dtVset(ag->vel, 0, 0, 0);
      dtVset(ag->nvel, 0, 0, 0);
      dtVset(ag->dvel, 0, 0, 0);
    }
  }
  ApplyCrowdParams(*agent);
}

bool NavCrowd::IsStopped(NavAgentId id) const {
  const Agent* agent = Find(id);
  return agent && agent->stopped;
}

// Const queries cannot sync, so after a mesh rebuild they answer false until a call such as Update
// has synced.
bool NavCrowd::PathPending(NavAgentId id) const {
  const Agent* agent = Find(id);
  if (!agent || !agent->hasDestination || !Bound() || agent->crowdIndex < 0) return false;
  return IsPending(crowd->getAgent(agent->crowdIndex)->targetState);
}

bool NavCrowd::HasPath(NavAgentId id) const {
  const Agent* agent = Find(id);
  if (!agent || !agent->hasDestination || !Bound() || agent->crowdIndex < 0) return false;
  return crowd->getAgent(agent->crowdIndex)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavCrowd::PathPartial(NavAgentId id) const {
  if (!HasPath(id)) return false;
  const dtCrowdAgent* ag = crowd->getAgent(Find(id)->crowdIndex);
  return ag->partial || ag->corridor.getLastPoly() != ag->targetRef;
}

// HasPath comes before the cache because a length means nothing without a valid target; it also
// rules out a null agent. The path is measured at most once per stamp value.
float NavCrowd::RemainingDistance(NavAgentId id) const {
  const Agent* agent = Find(id);
  if (!HasPath(id)) return kUnknownDistance;
  if (agent->remainingStamp != stamp) {
    agent->remainingCache = ComputeRemaining(*agent);
    agent->remainingStamp = stamp;
  }
  return agent->remainingCache;
}

bool NavCrowd::RemainingBelow(NavAgentId id, float limit) const {
  const Agent* agent = Find(id);
  if (HasPath(id) && agent->remainingStamp != stamp) {
    const dtPathCorridor& corridor = crowd->getAgent(agent->crowdIndex)->corridor;
    // The path runs from the agent through its corners to the corridor's target; the margin
    // covers the rounding of the summed legs.
    const float straight = dtVdist(crowd->getAgent(agent->crowdIndex)->npos, corridor.getTarget());
    // With a limit of 2 the cut-off is 2.003, so an agent 5 units away is answered without tracing
    // corners.
    if (corridor.getPathCount() > 0 && straight > limit * 1.001f + 1e-3f) return false;
  }
  return RemainingDistance(id) < limit;
}

float NavCrowd::ComputeRemaining(const Agent& agent) const {
  const dtCrowdAgent* ag = crowd->getAgent(agent.crowdIndex);
  const dtPathCorridor& corridor = ag->corridor;
  if (corridor.getPathCount() == 0) return kUnknownDistance;
  float points[kMaxCorners * 3];
  int count = 0;
  if (dtStatusFailed(navMesh->DetourQuery()->findStraightPath(
          corridor.getPos(), corridor.getTarget(), corridor.getPath(), corridor.getPathCount(), points,
          nullptr, nullptr, &count, kMaxCorners)) ||
      count == 0) {
    return kUnknownDistance;
  }
  float total = dtVdist(ag->npos, points);
  for (int i = 1; i < count; ++i) total += dtVdist(points + (i - 1) * 3, points + i * 3);
  // A path longer than the corner buffer is longer than this; callers only compare it with small limits.
  return total;
}

bool NavCrowd::Warp(NavAgentId id, Vector3 position) {
  Agent* agent = Find(id);
  if (!agent) return false;
  if (!position.IsFinite()) {
    Log::Error("NavCrowd::Warp: non-finite position ignored");
    return false;
  }
  Sync();
  // Giving up the slot and taking a new one discards the corridor and velocities of the old place.
  if (Bound() && agent->crowdIndex >= 0) crowd->removeAgent(agent->crowdIndex);
  agent->position = position;
  agent->holdPosition = position;
  agent->velocity = Vector3::Zero();
  Place(*agent);
  if (agent->hasDestination) RequestTarget(*agent);
  ++stamp;
  return agent->crowdIndex >= 0 && crowd->getAgent(agent->crowdIndex)->state != DT_CROWDAGENT_STATE_INVALID;
}

Vector3 NavCrowd::GetPosition(NavAgentId id) const {
  const Agent* agent = Find(id);
  return agent ? agent->position : Vector3::Zero();
}

Vector3 NavCrowd::GetVelocity(NavAgentId id) const {
  const Agent* agent = Find(id);
  return agent ? agent->velocity : Vector3::Zero();
}

float NavCrowd::GetFacingYaw(NavAgentId id) const {
  const Agent* agent = Find(id);
  return agent ? agent->yaw : 0.0f;
}

void NavCrowd::SetFacingYaw(NavAgentId id, float yawDegrees) {
  Agent* agent = Find(id);
  if (agent && std::isfinite(yawDegrees)) agent->yaw = yawDegrees;
}

void NavCrowd::Update(float dt) {
  if (!std::isfinite(dt) || dt <= 0.0f) return;
  Sync();
  if (!Bound()) return;

  // Brake agents that came within their stopping distance; release those whose path grew again.
  for (auto& [id, agent] : agents) {
    if (agent.crowdIndex < 0 || agent.stopped) continue;
    // An unknown distance is infinite and so does not brake. With a stopping distance of 1.5, a
    // remaining path of 1.4 sets the top speed to zero, and a new path of 6 frees the agent again.
    bool brake =
        agent.params.stoppingDistance > 0.0f && RemainingDistance(id) <= agent.params.stoppingDistance;
    if (brake != agent.braking) {
      agent.braking = brake;
      ApplyCrowdParams(agent);
    }
  }

  crowd->update(dt, nullptr);
  ++stamp;

  for (auto& [id, agent] : agents) {
    if (agent.crowdIndex < 0) continue;
    dtCrowdAgent* ag = crowd->getEditableAgent(agent.crowdIndex);
    if (agent.stopped) {
      // Others may have pushed it: walk it back along the mesh and keep it still.
      if (dtVdistSqr(ag->npos, ToDetour(agent.holdPosition)) > 0.0f && ag->corridor.getPathCount() > 0) {
        // The corridor is moved first so that it and the agent's position agree; the position
        // copied back is wherever the mesh let it get to.
        ag->corridor.movePosition(ToDetour(agent.holdPosition), navMesh->DetourQuery(), &navMesh->Filter());
        dtVcopy(ag->npos, ag->corridor.getPos());
      }
      dtVset(ag->vel, 0, 0, 0);
      dtVset(ag->nvel, 0, 0, 0);
      dtVset(ag->dvel, 0, 0, 0);
    }
    agent.position = FromDetour(ag->npos);
    agent.velocity = FromDetour(ag->vel);
    float planar = std::sqrt(agent.velocity.x * agent.velocity.x + agent.velocity.z * agent.velocity.z);
    if (planar > kMinTurnSpeed) {
      // x comes first so that 0 degrees is +z: a velocity of (1, 0, 0) gives 90. At 120 degrees
      // per second, a step of 0.02 s turns at most 2.4 degrees.
      float targetYaw = std::atan2(agent.velocity.x, agent.velocity.z) * Mathf::Rad2Deg;
      agent.yaw = MoveTowardsAngle(agent.yaw, targetYaw, agent.params.angularSpeed * dt);
    }
  }
}
