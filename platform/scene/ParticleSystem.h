#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

class DrawList;

/// Kinds of burst: hot sparks that streak and fade, chunky debris that bounces on the ground,
/// tumbling confetti in party colours, and soft white puffs.
enum class BurstKind { Sparks, Debris, Confetti, Puff };

/// CPU particle bursts drawn as instanced meshes. Deterministic for a given seed and time steps.
class ParticleSystem {
 public:
  explicit ParticleSystem(uint32_t seed = 12345u);

  /// Starts a burst of `count` particles at `position` tinted by `color`; `lifetime` [s] is how long
  /// the longest-lived particle lasts (0 or less: the kind's own).
  void Burst(BurstKind kind, const glm::vec3& position, const glm::vec4& color, int count,
             float lifetime = 0.0f);
  /// Advances every particle by `dt` [s] and drops the expired ones.
  void Update(float dt);
  /// Adds one mesh per live particle.
  void AppendTo(DrawList& list) const;
  void Clear() { particles.clear(); }
  size_t Count() const { return particles.size(); }

  float groundHeight = 0.0f;  ///< debris and confetti stop here [units]
  float debrisShare = 1.0f;   ///< share of a debris burst's particles made (cheaper renderers) [0, 1]
  static constexpr size_t kMaxParticles = 4000;

 private:
  struct Particle {
    BurstKind kind;
    glm::vec3 position, velocity, spinAxis;
    float angle, spin;      ///< [rad], [rad/s]
    float size, age, life;  ///< [units], [s], [s]
    glm::vec4 color;
  };
  float Random01();
  float Range(float lo, float hi) { return lo + (hi - lo) * Random01(); }
  glm::vec3 RandomUnit();

  std::vector<Particle> particles;
  uint32_t state;
};
