/*
 * Makes Animator known to the registry that the caller passes in.
 */
#include "platform/animation/AnimationComponents.h"

#include "platform/animation/Animator.h"
#include "platform/core/Reflection.h"

void RegisterAnimationComponents(ComponentRegistry& registry) {
  registry.Register<Animator>();
}
