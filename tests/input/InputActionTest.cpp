/*
 * Feeds simulated presses into a stepped engine and checks what comes out at the far end: the
 * phase callbacks of an action read from the game's JSON asset, and the method a UI button calls
 * on its target by name. An asset is attached to the engine, given its callbacks and then enabled
 * before the press, and results are read after the engine has stepped.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/input/InputActionAsset.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace {

// A file that cannot be opened gives an empty string here; nothing is reported at this point.
std::string TouchAsset() {
  std::ifstream in(std::string(BRICKYARD_ASSETS_DIR) + "/input/TouchController.inputactions.json");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Phases {
  int started = 0, performed = 0, canceled = 0;
  std::string lastPath;
};

}  // namespace

TEST(TapInteraction, PhasesFromMouseAndTouch) {
  // Each press starts once and then ends in exactly one way, so performed and canceled add up to 1
  // in every row.
  struct Case {
    PointerDevice device;
    float holdSeconds;
    int performed, canceled;
    const char* path;
  } cases[] = {
      {PointerDevice::Mouse, 0.1f, 1, 0, "<Mouse>/press"},
      {PointerDevice::Touchscreen, 0.1f, 1, 0, "<Touchscreen>/primaryTouch"},
      {PointerDevice::Mouse, 0.5f, 0, 1, "<Mouse>/press"},  // held past the 0.2 s tap time
  };
  for (const auto& c : cases) {
    // A new engine for each case keeps a press or a callback of one row from reaching the next.
    Engine e;
    auto asset = InputActionAsset::FromJson(TouchAsset());
    asset->Attach(e);
    InputAction* tap = asset->FindActionMap("Touch")->FindAction("TouchInput");
    ASSERT_NE(tap, nullptr);
    Phases p;
    tap->started.Add([&](const InputActionCallbackContext& ctx) {
      ++p.started;
      p.lastPath = ctx.controlPath;
    });
    tap->performed.Add([&](const InputActionCallbackContext&) { ++p.performed; });
    tap->canceled.Add([&](const InputActionCallbackContext&) { ++p.canceled; });
    asset->Enable();
    InputSystem& in = InputSystem::Of(e);
    in.PointerDown(c.device, {10, 10});
    e.Step();
    EXPECT_EQ(p.started, 1) << "started as soon as the press begins";
    // The step above already counts towards the press, so it lasts slightly longer than
    // holdSeconds; 0.1 leaves room below the 0.2 s limit.
    e.Simulate(c.holdSeconds);
    in.PointerUp(c.device, {10, 10});
    // Runs on after the release, so a second phase arriving late would be counted too.
    e.Simulate(0.1f);
    EXPECT_EQ(p.performed, c.performed);
    EXPECT_EQ(p.canceled, c.canceled);
    EXPECT_EQ(p.lastPath, c.path);
  }
}

TEST(TapInteraction, DisabledActionsHearNothingAndBadAssetsAreRejected) {
  Engine e;
  auto asset = InputActionAsset::FromJson(TouchAsset());
  asset->Attach(e);
  int started = 0;
  // The asset is attached but Enable is never called, which is the one thing that keeps this
  // listener silent.
  asset->FindAction("Touch/TouchInput")->started.Add([&](const InputActionCallbackContext&) { ++started; });
  InputSystem::Of(e).PointerDown(PointerDevice::Mouse, {0, 0});
  e.Step();
  EXPECT_EQ(started, 0);
  // Three kinds of bad text: valid JSON of the wrong shape, a binding to an action its map lacks,
  // and text that is no JSON. Callers can catch one exception type for all of them.
  EXPECT_THROW(InputActionAsset::FromJson("{\"maps\": 3}"), std::runtime_error);
  EXPECT_THROW(InputActionAsset::FromJson(
                   R"({"maps": [{"name": "M", "actions": [], "bindings": [{"action": "Nope"}]}]})"),
               std::runtime_error);
  EXPECT_THROW(InputActionAsset::FromJson("not json"), std::runtime_error);
}

namespace {
// Counts the calls that reach it. Describe publishes LoadLevel under the string the button stores;
// the button has no other link to the method.
class Target : public Component {
  BY_COMPONENT("InputTestTarget")

 public:
  int loads = 0;
  void LoadLevel() { ++loads; }
  static void Describe(TypeBuilder<Target>& t) { t.Method("LoadLevel", &Target::LoadLevel); }
};
}  // namespace

TEST(Buttons, PressAndReleaseOnAButtonCallsItsMethod) {
  ComponentRegistry::Global().Register<Target>();
  Engine e;
  GameObject* manager = e.CreateObject("UIManager");
  Target* t = manager->AddComponent<Target>();
  GameObject* go = e.CreateObject("Next");
  go->transform->SetPosition({540, 400, 0});
  go->AddComponent<RectTransform>()->size = {400, 120};
  Button* b = go->AddComponent<Button>();
  b->target = Ref<GameObject>(manager);
  b->method = "LoadLevel";
  UiSystem::Of(e);
  InputSystem& in = InputSystem::Of(e);
  // The centre is asked of the UI system, not taken from the position set above, so the press
  // follows the layout's own result.
  Vector2 c = UiSystem::CentreOf(*b);
  in.PointerDown(PointerDevice::Touchscreen, c);
  // Down and up both come before the single step: a click shorter than a frame must still count.
  in.PointerUp(PointerDevice::Touchscreen, c);
  e.Step();
  EXPECT_EQ(t->loads, 1);
  in.PointerDown(PointerDevice::Mouse, {10, 10});  // outside
  in.PointerUp(PointerDevice::Mouse, {10, 10});
  // The next press lands where the first one counted, so the hidden state is what must stop it.
  go->SetActive(false);
  in.PointerDown(PointerDevice::Mouse, c);  // hidden buttons do not click
  in.PointerUp(PointerDevice::Mouse, c);
  e.Step();
  EXPECT_EQ(t->loads, 1);
}
