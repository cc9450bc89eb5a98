/*
 * Loads the layer table from JSON, logging failures instead of throwing them.
 */
#include "game/GameLayers.h"

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

bool GameLayers::Apply(Engine& engine) {
  std::string error;
  try {
    // A false return falls through to the log below, as a caught exception does.
    if (engine.layers.Load(engine.assets.ReadJson("config/layers.json"), error)) return true;
  } catch (const std::exception& e) {
    error = e.what();
  }
  Log::Error("Layers: config/layers.json: " + error);
  return false;
}
