#include "game/autopilot/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/bricks/Brick.h"
#include "game/bricks/BricksField.h"
#include "game/bricks/ColorsController.h"
#include "game/bricks/PlayerInventory.h"
#include "game/characters/EnemyController.h"
#include "game/characters/PlayerController.h"
#include "game/match/LevelController.h"
#include "game/match/Scoreboard.h"
#include "game/match/UIManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Mathf.h"
#include "platform/input/Joystick.h"
#include "platform/navigation/NavigationSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/SphereCollider.h"

namespace {
Vector3 Flat(Vector3 v) {
  return {v.x, 0.0f, v.z};
}
float FlatDistance(Vector3 a, Vector3 b) {
  return Flat(a - b).Magnitude();
}
// A brick on a carrier's stack or in a building has a parent; lying bricks sit at the root or
// directly under the field.
bool IsLying(const Brick& b) {
  Transform* p = b.transform->GetParent();
  return !p || (BricksField::Instance && p == BricksField::Instance->transform);
}
}  // namespace

void Autopilot::Describe(TypeBuilder<Autopilot>& t) {
  t.Field("seed", &Autopilot::seed)
      .Field("minLoad", &Autopilot::minLoad)
      .Field("maxLoad", &Autopilot::maxLoad)
      .Field("replanInterval", &Autopilot::replanInterval)
      .Field("waypointReach", &Autopilot::waypointReach)
      .Field("dodgeRadius", &Autopilot::dodgeRadius)
      .Field("skill", &Autopilot::skill)
      .Field("paceMin", &Autopilot::paceMin)
      .Field("paceMax", &Autopilot::paceMax)
      .Field("distraction", &Autopilot::distraction)
      .Field("obstacleMargin", &Autopilot::obstacleMargin);
}

void Autopilot::Start() {
  bricks.reserve(1024);  // the field's bricks, looked through every decision
  // One stream per run and level: levels of one run differ, the same run replays.
  uint64_t s = seed != 0 ? static_cast<uint64_t>(seed) : GetEngine().runSeed;
  if (s == 0) s = 1;
  const uint64_t level =
      LevelController::Instance ? static_cast<uint64_t>(LevelController::Instance->levelCount) : 0;
  random.InitState(s * 2654435761u + level * 40503u + 17u);
  deliverAt = random.Range(std::min(minLoad, maxLoad), std::max(minLoad, maxLoad) + 1);
  form = random.Value();
  pace = Mathf::Clamp(paceMin + (paceMax - paceMin) * form, 0.05f, 1.0f);
  lastPosition = transform->GetPosition();
}

void Autopilot::OnDisable() {
  if (Joystick* j = GetEngine().GetSystem<Joystick>()) j->ClearProgrammatic();
}

void Autopilot::Update() {
  Joystick& joystick = Joystick::Of(GetEngine());
  PlayerInventory* inventory = GetComponent<PlayerInventory>();
  PlayerController* player = GetComponent<PlayerController>();
  const bool playing = UIManager::Instance && UIManager::Instance->isStart;
  if (!inventory || !playing || (player && (player->isFail || player->isLose || player->isWin))) {
    joystick.SetProgrammatic(0.0f, 0.0f);
    path.clear();
    return;
  }
  const float dt = GetEngine().time.deltaTime;
  const Vector3 here = transform->GetPosition();

  blockerTimer -= dt;
  if (blockerTimer <= 0.0f) {
    FindBlockers();  // obstacles may be placed or moved by the level after the first frame
    blockerTimer = 1.0f;
  }
  Decide(*inventory);

  replanTimer -= dt;
  if (replanTimer <= 0.0f || pathIndex >= path.size()) {
    Replan(here);
    replanTimer = replanInterval;
  }

  // Stuck against something the mesh does not know (another character, a loose brick): pick a
  // fresh goal and walk a short random detour.
  stuckTimer += dt;
  if (stuckTimer >= 1.0f) {
    if (FlatDistance(here, lastPosition) < 0.3f) {
      goal = Goal::None;
      const float a = random.Range(0.0f, 2.0f * 3.14159265f);
      detour = {std::cos(a), 0.0f, std::sin(a)};
      detourTime = 0.4f;
    }
    lastPosition = here;
    stuckTimer = 0.0f;
  }

  // Now and then the pilot is distracted: it stands still or strays for a moment.
  distractedCheck -= dt;
  if (distractedCheck <= 0.0f) {
    distractedCheck = 1.0f;
    if (distractedTime <= 0.0f && random.Value() < distraction * (1.0f - form)) {
      distractedTime = random.Range(1.0f, 4.0f);
      const float a = random.Range(0.0f, 2.0f * 3.14159265f);
      detour = random.Value() < 0.5f ? Vector3::Zero() : Vector3{std::cos(a), 0.0f, std::sin(a)};
      detourTime = distractedTime;
    }
  }
  distractedTime -= dt;
  Vector3 heading = detourTime > 0.0f ? detour : Heading(here);
  detourTime -= dt;
  const float len = heading.Magnitude();
  if (len < 1e-4f) {
    joystick.SetProgrammatic(0.0f, 0.0f);
    return;
  }
  heading = heading / len * pace;
  joystick.SetProgrammatic(heading.x, heading.z);
}

void Autopilot::Decide(PlayerInventory& inventory) {
  const int load = static_cast<int>(inventory._bricks.size());
  if (load == 0 && goal == Goal::Deliver) {
    // Delivered: the next trip carries a freshly drawn load.
    deliverAt = random.Range(std::min(minLoad, maxLoad), std::max(minLoad, maxLoad) + 1);
    goal = Goal::None;
  }
  int needed = std::numeric_limits<int>::max();
  if (Scoreboard::Instance) needed = Scoreboard::Instance->countBlocksInRound - inventory.numBuildBlock;
  const bool worthIt = load >= deliverAt || (load > 0 && load >= needed);
  if (worthIt) {
    if (goal != Goal::Deliver) {
      goal = Goal::Deliver;
      goalPosition = LevelController::Instance->GetPosBuild(inventory.Color());
      path.clear();
    }
    return;
  }
  // Collecting: keep the chosen brick while it is still there to take. One that fell out of reach
  // (off the arena, through a gap) or that the walk never gets to is left for good.
  if (goal == Goal::Collect && chosen) {
    Brick* b = chosen.Get();
    chosenFor += GetEngine().time.deltaTime;
    if (chosenFor > giveUpTime) {
      givenUp.push_back(chosen);
      chosen.Reset();
    } else {
      const bool stillFree =
          IsLying(*b) && (b->CheckColor(inventory.Color()) || IsNeutral(*b)) && CanReach(*b);
      if (stillFree) return;
    }
  }
  Vector3 p;
  if (PickBrick(inventory, transform->GetPosition(), p)) {
    goal = Goal::Collect;
    goalPosition = p;
  } else {
    goal = Goal::Collect;
    goalPosition = BricksField::Instance->GetPoint(inventory.Color());
    chosen.Reset();
  }
  path.clear();
}

bool Autopilot::IsNeutral(const Brick& brick) const {
  if (!ColorsController::Instance) return false;
  auto m = ColorsController::Instance->GetDefaultMaterial();
  return m && brick.CheckColor(m->color);
}

bool Autopilot::CanReach(const Brick& brick) const {
  const float dy = brick.transform->GetPosition().y - transform->GetPosition().y;
  if (dy < kReachBelow || dy > kReachAbove) return false;
  for (const Ref<Brick>& b : givenUp)
    if (b.Get() == &brick) return false;
  return true;
}

bool Autopilot::PickBrick(PlayerInventory& inventory, Vector3 from, Vector3& out) {
  candidates.clear();
  GetEngine().FindObjectsOfType(bricks);
  std::erase_if(givenUp, [](const Ref<Brick>& b) { return !b; });
  for (Brick* b : bricks) {
    if (b->isBuild || !IsLying(*b) || !CanReach(*b)) continue;
    if (NearBlocker(b->transform->GetPosition(), obstacleMargin + 0.2f))
      continue;  // too close to an obstacle to take safely
    const bool own = b->CheckColor(inventory.Color());
    if (!own && !IsNeutral(*b)) continue;
    float cost = FlatDistance(from, b->transform->GetPosition());
    if (!own) cost *= 0.8f;  // loose bricks are worth a small detour: they are contested
    candidates.push_back({b, cost, candidates.size()});
  }
  if (candidates.empty()) return false;
  // Bricks at the same distance keep the scene's order, whichever standard library sorts them
  // (an explicit tie-break: a stable sort takes a heap buffer at every call).
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.cost < b.cost || (!(b.cost < a.cost) && a.order < b.order);
  });
  // Mostly the nearest; now and then one of the next few, so runs differ and the pilot is beatable.
  size_t pick = 0;
  if (random.Value() > skill * (0.4f + 0.6f * form))
    pick = static_cast<size_t>(random.Range(0, static_cast<int>(std::min<size_t>(4, candidates.size()))));
  if (chosen.Get() != candidates[pick].brick) chosenFor = 0;
  chosen = candidates[pick].brick;
  out = candidates[pick].brick->transform->GetPosition();
  return true;
}

void Autopilot::Replan(Vector3 from) {
  path.clear();
  pathIndex = 0;
  NavigationSystem* nav = GetEngine().GetSystem<NavigationSystem>();
  if (goal == Goal::None) return;
  if (nav && nav->Mesh().IsBuilt()) {
    // Swapped, not moved: both lists keep their storage for the next plan.
    if (nav->Mesh().FindPath(from, goalPosition, corners) != NavPathStatus::Invalid) path.swap(corners);
  }
  // Without a mesh (or off it), head straight for the goal.
  if (path.empty()) path.push_back(goalPosition);
  // The mesh's end point is the goal's nearest mesh point; a delivery must walk into the site.
  if (goal == Goal::Deliver) path.push_back(goalPosition);
}

Vector3 Autopilot::Heading(Vector3 from) {
  while (pathIndex < path.size() && FlatDistance(from, path[pathIndex]) < waypointReach) ++pathIndex;
  Vector3 want = pathIndex < path.size() ? Flat(path[pathIndex] - from).Normalized() : Vector3::Zero();

  // Steer away from opponents that would knock this character down (they carry more).
  PlayerInventory* own = GetComponent<PlayerInventory>();
  const size_t load = own ? own->_bricks.size() : 0;
  Vector3 push;
  GetEngine().FindObjectsOfType(opponents);
  for (EnemyController* e : opponents) {
    if (e->isFail || e->isLose) continue;
    PlayerInventory* theirs = e->GetComponent<PlayerInventory>();
    if (!theirs || theirs->_bricks.size() <= load) continue;
    Vector3 away = Flat(from - e->transform->GetPosition());
    float d = away.Magnitude();
    if (d < 1e-3f || d > dodgeRadius) continue;
    push += away / d * ((dodgeRadius - d) / dodgeRadius) * 1.5f * (0.3f + 0.7f * form);
  }
  // Keep clear of obstacles: the mesh only keeps the agent radius off them, which is touching.
  for (const Blocker& bl : blockers) {
    Vector3 away = Flat(from - bl.centre);
    float d = away.Magnitude();
    const float keep = bl.reach + obstacleMargin;
    if (d < 1e-3f || d > keep) continue;
    push += away / d * ((keep - d) / obstacleMargin) * 1.2f;
  }
  return want + push;
}

void Autopilot::FindBlockers() {
  blockers.clear();
  float ownRadius = 0.5f;
  if (CharacterMover* m = GetComponent<CharacterMover>()) ownRadius = m->radius;
  for (GameObject* o : GetEngine().Objects()) {
    if (!o || o->IsDestroyed() || !o->ActiveInHierarchy() || !o->CompareTag("Obstacle")) continue;
    const Vector3 scale = o->transform->GetLossyScale();
    float r = 0.5f;
    if (auto* box = o->GetComponent<BoxCollider>()) {
      const float hx = std::fabs(box->size.Get().x * scale.x) * 0.5f,
                  hz = std::fabs(box->size.Get().z * scale.z) * 0.5f;
      r = std::sqrt(hx * hx + hz * hz);
    } else if (auto* sphere = o->GetComponent<SphereCollider>()) {
      r = sphere->radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
    } else if (auto* capsule = o->GetComponent<CapsuleCollider>()) {
      r = capsule->radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
    }
    blockers.push_back({o->transform->GetPosition(), r + ownRadius});
  }
}

bool Autopilot::NearBlocker(Vector3 p, float extra) const {
  for (const Blocker& bl : blockers)
    if (FlatDistance(p, bl.centre) < bl.reach + extra) return true;
  return false;
}
