#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/input/InputActionAsset.h"

class Engine;
class TouchController;

/// Receiver of the "Touch" map's actions.
class ITouchActions {
 public:
  virtual ~ITouchActions() = default;
  virtual void OnTouchInput(const InputActionCallbackContext& context) = 0;
};

/// The "Touch" map of a TouchController.
class TouchActions {
 public:
  explicit TouchActions(TouchController* w) : wrapper(w) {}
  InputAction* TouchInput() const;
  InputActionMap* Get() const;
  operator InputActionMap*() const { return Get(); }
  void Enable();
  void Disable();
  bool enabled() const;
  void SetCallbacks(ITouchActions* instance);

 private:
  TouchController* wrapper;
};

/// Typed wrapper over the touch input-action asset: one map "Touch" with one action
/// "TouchInput", bound to the primary touch and the mouse press through a tap interaction.
class TouchController {
 public:
  /// The asset's JSON text, as shipped in assets/input/TouchController.inputactions.json.
  static const char* kAssetJson;

  /// Builds the asset from the JSON text and connects it to the engine's input feed.
  explicit TouchController(Engine& engine);
  ~TouchController();
  TouchController(const TouchController&) = delete;
  TouchController& operator=(const TouchController&) = delete;

  InputActionAsset* asset() const { return assetPtr.get(); }
  void Dispose();

  std::string bindingMask() const { return assetPtr ? assetPtr->bindingMask : std::string(); }
  void bindingMask(const std::string& v) {
    if (assetPtr) assetPtr->bindingMask = v;
  }
  std::vector<PointerDevice> devices() const {
    return assetPtr ? assetPtr->devices : std::vector<PointerDevice>{};
  }
  void devices(std::vector<PointerDevice> v) {
    if (assetPtr) assetPtr->devices = std::move(v);
  }
  std::vector<std::string> controlSchemes() const {
    return assetPtr ? assetPtr->controlSchemes : std::vector<std::string>{};
  }
  bool Contains(const InputAction* action) const { return assetPtr && assetPtr->Contains(action); }
  std::vector<InputAction*> Actions() const {
    return assetPtr ? assetPtr->Actions() : std::vector<InputAction*>{};
  }
  void Enable() {
    if (assetPtr) assetPtr->Enable();
  }
  void Disable() {
    if (assetPtr) assetPtr->Disable();
  }

  TouchActions Touch() { return TouchActions(this); }

 private:
  friend class TouchActions;
  std::unique_ptr<InputActionAsset> assetPtr;
  InputActionMap* m_Touch = nullptr;
  ITouchActions* m_TouchActionsCallbackInterface = nullptr;
  InputAction* m_Touch_TouchInput = nullptr;
  uint64_t callbackIds[3] = {0, 0, 0};
};
