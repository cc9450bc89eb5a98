/*
 * Queues input and hands it to listeners once per frame: pointer events first, then key presses,
 * then the tick. BeginFrame sets the time beforehand, so listeners calling Now() get the current
 * frame's value.
 */
#include "platform/input/InputSystem.h"

#include <algorithm>

#include "platform/core/Engine.h"

void InputSystem::KeyDown(Key k) {
  if (!IsKeyHeld(k)) keysHeld.push_back(k);
  keysQueued.push_back(k);
}

void InputSystem::KeyUp(Key k) {
  std::erase(keysHeld, k);
}

bool InputSystem::IsKeyHeld(Key k) const {
  return std::find(keysHeld.begin(), keysHeld.end(), k) != keysHeld.end();
}

void InputSystem::Deliver() {
  // Swapping first means events pushed by a listener wait for the next delivery.
  delivering.swap(queued);
  for (const PointerEvent& e : delivering) pointer.Raise(e);
  delivering.clear();
  std::vector<Key> keys;
  keys.swap(keysQueued);
  for (Key k : keys) keyPressed.Raise(k);
}

void InputSystem::BeginFrame(Engine& engine) {
  now = engine.time.unscaledTime;
  Deliver();
  tick.Raise(now);
}

InputSystem& InputSystem::Of(Engine& engine) {
  if (InputSystem* s = engine.GetSystem<InputSystem>()) return *s;
  return *engine.AddSystem(std::make_unique<InputSystem>());
}
