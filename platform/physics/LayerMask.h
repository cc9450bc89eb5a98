#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

class Engine;

/// Layer names and bit masks for physics queries and the collision matrix (the names are the
/// engine's layer table, which the game fills: platform/core/LayerTable.h).
struct LayerMask {
  static constexpr uint32_t Everything = 0xFFFFFFFFu;
  static constexpr uint32_t Nothing = 0u;

  /// Layer number for a name; -1 if unknown.
  static int NameToLayer(const Engine& engine, const std::string& name);
  /// Name of a layer; empty if unnamed or out of range.
  static std::string LayerToName(const Engine& engine, int layer);
  /// Mask with the bits of the named layers (unknown names add nothing).
  static uint32_t GetMask(const Engine& engine, std::initializer_list<const char*> names);
  /// Mask with just this layer's bit; 0 for a layer outside 0..31.
  static uint32_t Of(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }
};
