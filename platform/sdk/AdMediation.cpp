/*
 * Forwards the engine's per-frame call to Update, ignoring the step passed in.
 */
#include "platform/sdk/AdMediation.h"

#include "platform/core/Engine.h"

void AdMediation::Frame(Engine& engine, float /*dt*/) {
  Update(engine.time.unscaledDeltaTime);
}
