#pragma once
#include <string>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

/// Data marker on an effect object: the renderer turns it into a particle burst when the object
/// appears. No game logic reads it.
class ParticleBurst : public Component {
  BY_COMPONENT("ParticleBurst")

 public:
  std::string kind = "sparks";   ///< "sparks", "debris", "confetti" or "puff"
  int count = 24;                ///< particles in the burst
  Color color = Color::White();  ///< tint (debris, puffs)
  float lifetime = 1.5f;         ///< how long the particles live [s]

  static void Describe(TypeBuilder<ParticleBurst>& t) {
    t.Field("kind", &ParticleBurst::kind)
        .Field("count", &ParticleBurst::count)
        .Field("color", &ParticleBurst::color)
        .Field("lifetime", &ParticleBurst::lifetime);
  }
};
