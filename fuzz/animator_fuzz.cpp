// The animator controller asset: a malformed file is a SceneFileError, never a crash; one that
// loads (however odd: unknown states, zero lengths, huge speeds) plays without hanging or crashing.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool muted = (Log::SetMuted(true), true);
  (void)muted;
  Engine engine;
  engine.assets.root = BRICKYARD_ASSETS_DIR;
  std::shared_ptr<AnimatorController> controller;
  try {
    Json document = AssetDatabase::ParseJson(std::string_view(reinterpret_cast<const char*>(data), size),
                                             "fuzz.controller.json");
    controller = engine.assets.Read<AnimatorController>(document, "animation/fuzz.controller.json");
  } catch (const SceneFileError&) {
    return 0;
  }
  FUZZ_CHECK(controller);
  (void)controller->Validate();
  AnimationSystem::Of(engine);
  GameObject* object = engine.CreateObject("Animated");
  Animator* animator = object->AddComponent<Animator>();
  animator->controller = controller;
  engine.Step();
  // Every declared parameter once, then a few frames; a trigger each frame walks the transitions.
  for (const AnimatorParameter& p : controller->parameters) {
    if (p.kind == "Trigger")
      animator->SetTrigger(p.name);
    else
      animator->SetFloat(p.name, p.defaultValue + 1.0f);
  }
  for (int frame = 0; frame < 8; ++frame) {
    if (!controller->parameters.empty()) {
      const AnimatorParameter& p =
          controller->parameters[static_cast<size_t>(frame) % controller->parameters.size()];
      if (p.kind == "Trigger")
        animator->SetTrigger(p.name);
      else
        animator->SetFloat(p.name, frame % 2 ? -1.0f : 1.0f);
    }
    engine.Frame(frame == 3 ? 2.5f : Engine::kHeadlessFrame);
    (void)animator->NormalizedTime();
  }
  // Every state can be jumped to by name and played from its start.
  for (const AnimatorState& s : controller->states) {
    FUZZ_CHECK(animator->Play(s.name));
    animator->Advance(0.5f);
  }
  return 0;
}
