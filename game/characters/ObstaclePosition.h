#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

/// Puts an arena obstacle on a random brick position of the field before the first frame.
class ObstaclePosition : public Component {
  BY_COMPONENT("ObstaclePosition")

 public:
  void Start() override;

  static void Describe(TypeBuilder<ObstaclePosition>&) {}
};
