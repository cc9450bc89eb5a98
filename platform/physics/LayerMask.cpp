#include "platform/physics/LayerMask.h"

#include "platform/core/Layers.h"

int LayerMask::NameToLayer(const std::string& name) { return Layers::NameToLayer(name); }
std::string LayerMask::LayerToName(int layer) { return Layers::LayerToName(layer); }
uint32_t LayerMask::GetMask(std::initializer_list<const char*> names) { return Layers::GetMask(names); }
