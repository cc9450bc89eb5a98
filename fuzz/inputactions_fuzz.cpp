// The input-action asset: malformed text is a std::runtime_error with a message, never a crash;
// an asset that parses takes presses and releases from both pointer devices.
#include <stdexcept>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/InputActionAsset.h"
#include "platform/input/InputSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool muted = (Log::SetMuted(true), true);
  (void)muted;
  std::unique_ptr<InputActionAsset> asset;
  try {
    asset = InputActionAsset::FromJson(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const std::runtime_error&) {
    return 0;
  }
  FUZZ_CHECK(asset);
  for (const auto& map : asset->maps) {
    FUZZ_CHECK(asset->FindActionMap(map->name) != nullptr);
    for (const auto& a : map->actions) {
      FUZZ_CHECK(asset->Contains(a.get()));
      FUZZ_CHECK(map->FindAction(a->name) != nullptr);
      (void)asset->FindAction(a->name);  // a '/' in the name makes it a "Map/Action" path
    }
  }
  Engine engine;
  InputSystem& input = InputSystem::Of(engine);
  asset->Attach(engine);
  asset->Enable();
  int raised = 0;
  for (InputAction* a : asset->Actions()) {
    a->started.Add([&](const InputActionCallbackContext&) { ++raised; });
    a->performed.Add([&](const InputActionCallbackContext&) { ++raised; });
    a->canceled.Add([&](const InputActionCallbackContext&) { ++raised; });
  }
  // A tap on each device, then a long hold that the tap interaction cancels.
  for (PointerDevice d : {PointerDevice::Touchscreen, PointerDevice::Mouse}) {
    input.PointerDown(d, {540, 960});
    engine.Step();
    input.PointerUp(d, {540, 960});
    engine.Step();
  }
  input.PointerDown(PointerDevice::Mouse, {10, 10});
  engine.Simulate(0.5f);
  asset->Disable();
  input.PointerUp(PointerDevice::Mouse, {10, 10});
  engine.Step();
  asset->Detach();
  (void)raised;
  return 0;
}
