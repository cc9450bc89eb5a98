#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/input/InputAction.h"

class Engine;

/// A named group of actions.
class InputActionMap {
 public:
  std::string name, id;
  std::vector<std::unique_ptr<InputAction>> actions;

  /// The action by name; nullptr if none.
  InputAction* FindAction(const std::string& actionName) const;
  void Enable();
  void Disable();
  bool enabled() const;
};

/// An input-action asset parsed from its JSON form ({"name", "maps": [{"name", "id", "actions",
/// "bindings"}], "controlSchemes"}). While any action is enabled, the asset listens to the engine's
/// input feed; pointer presses reach the actions bound to their device.
class InputActionAsset {
 public:
  ~InputActionAsset();

  std::string name;
  std::vector<std::unique_ptr<InputActionMap>> maps;
  std::vector<std::string> controlSchemes;
  std::string bindingMask;             ///< kept for callers; bindings are not filtered by it
  std::vector<PointerDevice> devices;  ///< empty: every device

  /// Parses the JSON text; throws std::runtime_error with a clear message when it is malformed.
  static std::unique_ptr<InputActionAsset> FromJson(const std::string& text);

  /// The map by name; nullptr if none.
  InputActionMap* FindActionMap(const std::string& mapName) const;
  /// "Map/Action" or an action name searched in every map.
  InputAction* FindAction(const std::string& path) const;
  bool Contains(const InputAction* action) const;
  std::vector<InputAction*> Actions() const;
  /// The same list into `out` (cleared first), for callers that keep its storage.
  void Actions(std::vector<InputAction*>& out) const;

  void Enable();
  void Disable();

  /// Connects to (or moves to) an engine's input feed. Without it nothing is delivered.
  void Attach(Engine& engine);
  void Detach();

 private:
  void OnPointer(const PointerEvent& e);
  Engine* engine = nullptr;
  uint64_t pointerListener = 0;
  uint64_t tickListener = 0;
  std::vector<InputAction*> tickActions;  ///< the tick's list, kept to reuse its storage
};
