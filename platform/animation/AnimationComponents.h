#pragma once
class ComponentRegistry;

/// Registers the animation parts (Animator) for scene files.
void RegisterAnimationComponents(ComponentRegistry& registry);
