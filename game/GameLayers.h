#pragma once

class Engine;

/// The game's physics layers. Their names, and which of them navigation walks on or leaves out,
/// are data (assets/config/layers.json) that Apply hands to the engine; the numbers here are the
/// ones the game's code sets directly and must agree with that file.
namespace GameLayers {
inline constexpr int Ground = 3;
inline constexpr int Character = 6;
inline constexpr int Brick = 7;
inline constexpr int BrickBuild = 8;
inline constexpr int Obstacle = 9;
inline constexpr int Building = 10;
inline constexpr int Trigger = 11;

/// Loads config/layers.json from the engine's assets into its layer table. A missing or
/// malformed file is logged and leaves the table as it was.
bool Apply(Engine& engine);
}  // namespace GameLayers
