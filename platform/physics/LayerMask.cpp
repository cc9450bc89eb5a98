/*
 * Holds no names of its own: a lookup is answered by the layer table of the engine passed in.
 */
#include "platform/physics/LayerMask.h"

#include "platform/core/Engine.h"

int LayerMask::NameToLayer(const Engine& engine, const std::string& name) {
  return engine.layers.NameToLayer(name);
}
std::string LayerMask::LayerToName(const Engine& engine, int layer) {
  return engine.layers.LayerToName(layer);
}
uint32_t LayerMask::GetMask(const Engine& engine, std::initializer_list<const char*> names) {
  return engine.layers.GetMask(names);
}
