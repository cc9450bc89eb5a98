/*
 * Simulates short-lived particles and turns them into mesh draws. Burst creates them with random
 * motion, size and life, Update moves and expires them, and AppendTo adds their current look to a
 * draw list without changing them. All randomness comes from one generator state, so adding,
 * removing or reordering draws changes every later burst.
 */
#include "platform/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/DrawList.h"

namespace {

const glm::vec4 kConfettiColors[] = {
    {1.0f, 0.32f, 0.38f, 1}, {1.0f, 0.8f, 0.2f, 1},  {0.3f, 0.85f, 0.45f, 1},
    {0.25f, 0.6f, 1.0f, 1},  {0.75f, 0.4f, 1.0f, 1}, {1.0f, 0.55f, 0.2f, 1},
};

}  // namespace

// A zero state would stay zero through every shift and xor, so it is replaced by 1.
ParticleSystem::ParticleSystem(uint32_t seed) : state(seed ? seed : 1u) {}

float ParticleSystem::Random01() {
  // xorshift32: the same sequence on every platform.
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  // The upper 24 bits fit a float exactly, so the result is at least 0 and always below 1.
  return static_cast<float>(state >> 8) / 16777216.0f;
}

// A uniform height plus a uniform angle spreads directions evenly over the sphere, without
// bunching at the poles.
glm::vec3 ParticleSystem::RandomUnit() {
  float z = Range(-1.0f, 1.0f);
  float a = Range(0.0f, 6.2831853f);
  float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(a), z, r * std::sin(a)};
}

void ParticleSystem::Burst(BurstKind kind, const glm::vec3& position, const glm::vec4& color, int count,
                           float lifetime) {
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return;
  count = std::clamp(count, 0, 1000);
  if (kind == BurstKind::Debris && debrisShare < 1.0f) {
    const float share = std::isfinite(debrisShare) ? std::clamp(debrisShare, 0.0f, 1.0f) : 1.0f;
    // Rounding up keeps at least one piece for any share above 0: 10 pieces at 0.25 become 3.
    count = static_cast<int>(std::ceil(static_cast<float>(count) * share));
  }
  // At the particle limit the rest of the burst is dropped; those already flying stay.
  for (int i = 0; i < count && particles.size() < kMaxParticles; ++i) {
    Particle p{};
    p.kind = kind;
    p.position = position;
    p.spinAxis = RandomUnit();
    p.angle = Range(0.0f, 6.28f);
    p.age = 0.0f;
    p.color = color;
    glm::vec3 dir = RandomUnit();
    switch (kind) {
      case BurstKind::Sparks:
        // Folds the direction upwards, so y lies between 0.2 and 1 before normalising.
        dir.y = std::fabs(dir.y) * 0.8f + 0.2f;
        p.velocity = glm::normalize(dir) * Range(4.0f, 9.0f);
        p.size = Range(0.05f, 0.09f);
        p.life = Range(0.25f, 0.55f);
        p.color = glm::mix(
            color, glm::mix(glm::vec4(1.0f, 0.97f, 0.75f, 1), glm::vec4(1.0f, 0.55f, 0.1f, 1), Random01()),
            0.45f);
        break;
      case BurstKind::Debris:
        dir.y = std::fabs(dir.y) + 0.4f;
        p.velocity = glm::normalize(dir) * Range(5.0f, 11.0f);
        p.spin = Range(4.0f, 12.0f);
        p.size = Range(0.18f, 0.38f);
        p.life = Range(1.6f, 2.6f);
        break;
      case BurstKind::Confetti:
        dir.y = std::fabs(dir.y) * 1.5f + 0.8f;
        p.velocity = glm::normalize(dir) * Range(5.0f, 10.0f);
        p.spin = Range(5.0f, 14.0f);
        p.size = Range(0.14f, 0.22f);
        p.life = Range(2.5f, 3.8f);
        // Random01 stays below 1, so the index runs from 0 to 5 and fits the six colours.
        p.color = kConfettiColors[static_cast<size_t>(Random01() * 5.999f)];
        break;
      case BurstKind::Puff:
        p.position += dir * 0.3f;
        p.velocity = dir * Range(0.8f, 2.0f) + glm::vec3(0, 0.8f, 0);
        p.size = Range(0.35f, 0.6f);
        p.life = Range(0.5f, 0.8f);
        break;
    }
    // A given lifetime replaces the kind's own range: 2 s gives lives between 1.2 and 2 s.
    if (lifetime > 0.0f && std::isfinite(lifetime)) p.life = std::min(lifetime, 30.0f) * Range(0.6f, 1.0f);
    particles.push_back(p);
  }
}

void ParticleSystem::Update(float dt) {
  // Written as a negation so that NaN is rejected as well.
  if (!(dt > 0.0f)) return;
  // A long frame is cut to 0.1 s, which also keeps the drag factors positive: 1 - 3 x 0.1 = 0.7.
  dt = std::min(dt, 0.1f);
  for (Particle& p : particles) {
    p.age += dt;
    p.angle += p.spin * dt;
    switch (p.kind) {
      case BurstKind::Sparks:
        p.velocity.y -= 9.0f * dt;
        p.velocity *= 1.0f - 2.5f * dt;
        break;
      case BurstKind::Debris:
        p.velocity.y -= 20.0f * dt;
        break;
      case BurstKind::Confetti:
        // Air drag makes it flutter down slowly.
        p.velocity.y -= 9.0f * dt;
        p.velocity *= 1.0f - 3.0f * dt;
        p.velocity.x += std::sin(p.angle * 1.3f) * 2.0f * dt;
        break;
      case BurstKind::Puff:
        p.velocity *= 1.0f - 3.0f * dt;
        break;
    }
    p.position += p.velocity * dt;
    // Position is the particle's centre, so it rests half its size above the ground.
    float floor = groundHeight + p.size * 0.5f;
    if ((p.kind == BurstKind::Debris || p.kind == BurstKind::Confetti) && p.position.y < floor) {
      p.position.y = floor;
      // Debris landing at -10 rebounds at 3.5, while confetti stays down.
      p.velocity.y = p.kind == BurstKind::Debris ? -p.velocity.y * 0.35f : 0.0f;
      p.velocity.x *= 0.6f;
      p.velocity.z *= 0.6f;
      p.spin *= 0.5f;
    }
  }
  particles.erase(
      std::remove_if(particles.begin(), particles.end(), [](const Particle& p) { return p.age >= p.life; }),
      particles.end());
}

void ParticleSystem::AppendTo(DrawList& list) const {
  for (const Particle& p : particles) {
    float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    glm::mat4 m = glm::translate(glm::mat4(1.0f), p.position);
    switch (p.kind) {
      case BurstKind::Sparks: {
        // Stretched along the motion so it reads as a streak.
        glm::vec3 v = p.velocity;
        float speed = glm::length(v);
        glm::vec3 f = speed > 1e-4f ? v / speed : glm::vec3(0, 1, 0);
        // Near-vertical motion is almost parallel to y and the cross product would vanish, so the
        // x axis serves as the side.
        glm::vec3 side =
            std::fabs(f.y) < 0.99f ? glm::normalize(glm::cross(f, glm::vec3(0, 1, 0))) : glm::vec3(1, 0, 0);
        glm::vec3 up = glm::cross(side, f);
        glm::mat4 basis(glm::vec4(side, 0), glm::vec4(up, 0), glm::vec4(f, 0), glm::vec4(0, 0, 0, 1));
        float s = p.size * (1.0f - t * 0.7f);
        // Local z is the direction of motion; a speed of 8 adds 0.4 to the length.
        m = glm::scale(m * basis, glm::vec3(s, s, s + speed * 0.05f));
        glm::vec4 c = p.color;
        c.a = 1.0f - t * t;
        MeshDraw& d = list.AddMesh(MeshKind::Cube, m, c, c);
        d.unlit = true;
        d.castShadow = false;
        break;
      }
      case BurstKind::Debris: {
        // Full size until 80% of its life, then shrinking to nothing: at t = 0.9 it is half size.
        float s = p.size * (t > 0.8f ? (1.0f - t) / 0.2f : 1.0f);
        m = glm::scale(glm::rotate(m, p.angle, p.spinAxis), glm::vec3(s, s * 0.6f, s * 0.8f));
        list.AddMesh(MeshKind::Brick, m, p.color);
        break;
      }
      case BurstKind::Confetti: {
        float s = p.size * (t > 0.85f ? (1.0f - t) / 0.15f : 1.0f);
        m = glm::scale(glm::rotate(m, p.angle, p.spinAxis), glm::vec3(s, s * 0.08f, s * 0.6f));
        // The shaded side is paler than the lit one, which keeps the paper bright as it tumbles.
        MeshDraw& d = list.AddMesh(MeshKind::Cube, m, p.color, glm::mix(p.color, glm::vec4(1.0f), 0.35f));
        d.castShadow = false;
        break;
      }
      case BurstKind::Puff: {
        // Grows quickly at first, from 0.6 to 1.5 times its size, while the alpha below falls from
        // 0.9 to 0.
        float s = p.size * (0.6f + 0.9f * std::sqrt(t));
        m = glm::scale(m, glm::vec3(s));
        glm::vec4 c = glm::mix(glm::vec4(1.0f), p.color, 0.25f);
        c.a = 0.9f * (1.0f - t * t);
        MeshDraw& d = list.AddMesh(MeshKind::Sphere, m, c, glm::vec4(glm::vec3(c) * 0.85f, c.a));
        d.castShadow = false;
        break;
      }
    }
  }
}
