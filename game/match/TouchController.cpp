/*
 * Builds the touch input asset from embedded JSON and passes the phases of its one action to a
 * single listener. The constructor looks up the map and the action by name, then attaches the
 * asset to the engine. TouchActions is a light handle that reads the wrapper's pointers on each
 * call; after Dispose these are null, so enabling or disabling through it has no effect.
 */
#include "game/match/TouchController.h"

#include <stdexcept>

#include "platform/core/Engine.h"

// The names "Touch" and "TouchInput" must match the lookups in the constructor, which throws when
// either is absent.
const char* TouchController::kAssetJson = R"({
    "name": "TouchController",
    "maps": [
        {
            "name": "Touch",
            "id": "8514b830-c628-4ad5-b0ea-9e1b85c07732",
            "actions": [
                {
                    "name": "TouchInput",
                    "type": "PassThrough",
                    "id": "bb8471d6-75da-4dc0-9225-af64f5bcb68f",
                    "expectedControlType": "",
                    "processors": "",
                    "interactions": "Tap"
                }
            ],
            "bindings": [
                {
                    "name": "",
                    "id": "dbb3ba65-b165-4ab3-b2ad-a856257c6915",
                    "path": "<Touchscreen>/primaryTouch",
                    "interactions": "Tap",
                    "processors": "",
                    "groups": "",
                    "action": "TouchInput",
                    "isComposite": false,
                    "isPartOfComposite": false
                },
                {
                    "name": "",
                    "id": "bf657e20-dedf-4952-a3cd-0431a1786919",
                    "path": "<Mouse>/press",
                    "interactions": "Tap",
                    "processors": "",
                    "groups": "",
                    "action": "TouchInput",
                    "isComposite": false,
                    "isPartOfComposite": false
                }
            ]
        }
    ],
    "controlSchemes": []
})";

TouchController::TouchController(Engine& engine) : assetPtr(InputActionAsset::FromJson(kAssetJson)) {
  m_Touch = assetPtr->FindActionMap("Touch");
  if (!m_Touch) throw std::runtime_error("input actions: no map \"Touch\"");
  m_Touch_TouchInput = m_Touch->FindAction("TouchInput");
  if (!m_Touch_TouchInput) throw std::runtime_error("input actions: no action \"TouchInput\" in \"Touch\"");
  assetPtr->Attach(engine);
}

TouchController::~TouchController() {
  Dispose();
}

void TouchController::Dispose() {
  // Callbacks come off first, through the action pointer, which must not be used once the asset is
  // gone. The destructor may run this again after an explicit Dispose; the pointers are null by
  // then and nothing happens.
  Touch().SetCallbacks(nullptr);
  assetPtr.reset();
  m_Touch = nullptr;
  m_Touch_TouchInput = nullptr;
}

InputAction* TouchActions::TouchInput() const {
  return wrapper->m_Touch_TouchInput;
}
InputActionMap* TouchActions::Get() const {
  return wrapper->m_Touch;
}
void TouchActions::Enable() {
  if (Get()) Get()->Enable();
}
void TouchActions::Disable() {
  if (Get()) Get()->Disable();
}
bool TouchActions::enabled() const {
  return Get() && Get()->enabled();
}

void TouchActions::SetCallbacks(ITouchActions* instance) {
  InputAction* a = TouchInput();
  // The stored ids belong to the previous listener, so its three callbacks go before the ids are
  // overwritten. Passing null just unsubscribes.
  if (wrapper->m_TouchActionsCallbackInterface && a) {
    a->started.Remove(wrapper->callbackIds[0]);
    a->performed.Remove(wrapper->callbackIds[1]);
    a->canceled.Remove(wrapper->callbackIds[2]);
  }
  wrapper->m_TouchActionsCallbackInterface = instance;
  if (instance && a) {
    // The callback keeps the bare pointer: the listener must stay alive until SetCallbacks
    // replaces it or Dispose runs.
    auto cb = [instance](const InputActionCallbackContext& c) { instance->OnTouchInput(c); };
    wrapper->callbackIds[0] = a->started.Add(cb);
    wrapper->callbackIds[1] = a->performed.Add(cb);
    wrapper->callbackIds[2] = a->canceled.Add(cb);
  }
}
