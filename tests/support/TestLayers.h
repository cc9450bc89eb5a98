#pragma once
#include "platform/core/Engine.h"

/// A small layer table for engine tests: the engine itself knows only "Default", so tests that
/// name layers in scene text or ask navigation to walk on a layer set up their own.
namespace test_layers {
inline constexpr int Default = 0;
inline constexpr int Ground = 3;
inline constexpr int Character = 6;
inline constexpr int Brick = 7;
inline constexpr int BrickBuild = 8;
inline constexpr int Obstacle = 9;
inline constexpr int Building = 10;
inline constexpr int Trigger = 11;

/// Names the layers above; navigation walks on Ground and leaves Character, Brick, BrickBuild out.
inline void Name(Engine& engine) {
  LayerTable& t = engine.layers;
  for (auto [layer, name] : {std::pair{Ground, "Ground"},
                             {Character, "Character"},
                             {Brick, "Brick"},
                             {BrickBuild, "BrickBuild"},
                             {Obstacle, "Obstacle"},
                             {Building, "Building"},
                             {Trigger, "Trigger"}})
    t.SetName(layer, name);
  t.navigationWalkable = 1u << Ground;
  t.navigationIgnored = (1u << Character) | (1u << Brick) | (1u << BrickBuild);
}
}  // namespace test_layers
