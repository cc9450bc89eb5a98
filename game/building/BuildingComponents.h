#pragma once

class ComponentRegistry;

/// Registers the building parts (Build, SlicerPlanted, EffectsManager, AnimationObject,
/// ParticleBurst) for scene and template files.
void RegisterBuildingComponents(ComponentRegistry& r);
