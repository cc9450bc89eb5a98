#pragma once
#include <array>
#include <cstdint>
#include <string>

/// Named physics layers (0..31) shared by scene files, physics and the game.
/// Scene files may name a layer ("BrickBuild") or give its number.
namespace Layers {
inline constexpr int Default = 0;
inline constexpr int IgnoreRaycast = 2;
inline constexpr int Ground = 3;
inline constexpr int UI = 5;
inline constexpr int Character = 6;
inline constexpr int Brick = 7;
inline constexpr int BrickBuild = 8;
inline constexpr int Obstacle = 9;
inline constexpr int Building = 10;
inline constexpr int Trigger = 11;

/// Layer number for a name; -1 if unknown.
int NameToLayer(const std::string& name);
/// Name of a layer; empty if unnamed.
std::string LayerToName(int layer);
/// Bit mask of the named layers.
uint32_t GetMask(std::initializer_list<const char*> names);
}  // namespace Layers
