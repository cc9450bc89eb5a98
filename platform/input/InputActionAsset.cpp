/*
 * Builds maps, actions and bindings from JSON and routes an engine's input to them. FromJson
 * checks each level as it descends and throws with the path of the offending element, so a caller
 * gets a complete asset or none. Attach registers two listeners on the input system: pointer
 * events go to each action through OnPointer, and the tick drives time-based cancels. The asset
 * owns its maps and they own their actions, so the raw pointers returned by lookups last only as
 * long as those owners.
 */
#include "platform/input/InputActionAsset.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/JsonDepth.h"

namespace {
using Json = nlohmann::json;

// A missing key reads as an empty string, while a present key of the wrong type throws, for
// example "maps[0].actions[2].name must be a string".
std::string Str(const Json& j, const char* key, const std::string& where) {
  if (!j.contains(key)) return {};
  if (!j[key].is_string()) throw std::runtime_error(where + "." + key + " must be a string");
  return j[key].get<std::string>();
}
bool Bool(const Json& j, const char* key, const std::string& where) {
  if (!j.contains(key)) return false;
  if (!j[key].is_boolean()) throw std::runtime_error(where + "." + key + " must be true or false");
  return j[key].get<bool>();
}
const Json& Array(const Json& j, const char* key, const std::string& where) {
  // Static because the function returns a reference, which must stay valid after the call when the
  // key is absent.
  static const Json empty = Json::array();
  if (!j.contains(key)) return empty;
  if (!j[key].is_array()) throw std::runtime_error(where + "." + key + " must be an array");
  return j[key];
}
}  // namespace

// With duplicate names the first action wins. The map keeps ownership of the result.
InputAction* InputActionMap::FindAction(const std::string& actionName) const {
  for (auto& a : actions)
    if (a->name == actionName) return a.get();
  return nullptr;
}
void InputActionMap::Enable() {
  for (auto& a : actions) a->Enable();
}
void InputActionMap::Disable() {
  for (auto& a : actions) a->Disable();
}
// One enabled action is enough, so this can be true after a single action was enabled on its own.
// An empty map reports false.
bool InputActionMap::enabled() const {
  for (auto& a : actions)
    if (a->enabled()) return true;
  return false;
}

// The listeners capture this, so they must be removed before the asset goes away.
InputActionAsset::~InputActionAsset() {
  Detach();
}

std::unique_ptr<InputActionAsset> InputActionAsset::FromJson(const std::string& text) {
  Json root;
  // Nesting depth is checked on the raw text, before the parser gets to see it.
  if (JsonDepth::TooDeep(text)) throw std::runtime_error("input actions: " + JsonDepth::Problem());
  try {
    root = Json::parse(text);
  } catch (const Json::exception& e) {  // parse_error, or out_of_range for a number like 1e400
    throw std::runtime_error(std::string("input actions: not valid JSON (") + e.what() + ")");
  }
  if (!root.is_object()) throw std::runtime_error("input actions: expected an object");
  auto asset = std::make_unique<InputActionAsset>();
  asset->name = Str(root, "name", "asset");
  const Json& maps = Array(root, "maps", "asset");
  for (size_t i = 0; i < maps.size(); ++i) {
    std::string where = "maps[" + std::to_string(i) + "]";
    const Json& m = maps[i];
    if (!m.is_object()) throw std::runtime_error(where + " must be an object");
    auto map = std::make_unique<InputActionMap>();
    map->name = Str(m, "name", where);
    map->id = Str(m, "id", where);
    const Json& actions = Array(m, "actions", where);
    for (size_t k = 0; k < actions.size(); ++k) {
      std::string aw = where + ".actions[" + std::to_string(k) + "]";
      const Json& a = actions[k];
      if (!a.is_object()) throw std::runtime_error(aw + " must be an object");
      auto action = std::make_unique<InputAction>();
      action->name = Str(a, "name", aw);
      action->type = Str(a, "type", aw);
      action->id = Str(a, "id", aw);
      action->expectedControlType = Str(a, "expectedControlType", aw);
      action->processors = Str(a, "processors", aw);
      action->interactions = Str(a, "interactions", aw);
      map->actions.push_back(std::move(action));
    }
    const Json& bindings = Array(m, "bindings", where);
    for (size_t k = 0; k < bindings.size(); ++k) {
      std::string bw = where + ".bindings[" + std::to_string(k) + "]";
      const Json& b = bindings[k];
      if (!b.is_object()) throw std::runtime_error(bw + " must be an object");
      InputBinding binding{
          Str(b, "id", bw),           Str(b, "name", bw),         Str(b, "path", bw),
          Str(b, "interactions", bw), Str(b, "processors", bw),   Str(b, "groups", bw),
          Str(b, "action", bw),       Bool(b, "isComposite", bw), Bool(b, "isPartOfComposite", bw)};
      // Actions are parsed before bindings so that this lookup can succeed. A binding without an
      // "action" key looks up the empty name.
      InputAction* target = map->FindAction(binding.action);
      if (!target) throw std::runtime_error(bw + " names an unknown action \"" + binding.action + "\"");
      // The action's own interactions take precedence; otherwise the first of its bindings with a
      // non-empty value supplies them for the whole action.
      if (target->interactions.empty()) target->interactions = binding.interactions;
      target->bindings.push_back(std::move(binding));
    }
    asset->maps.push_back(std::move(map));
  }
  // Unlike maps and actions, a scheme that is not an object with a string name is skipped instead
  // of throwing.
  for (const Json& s : Array(root, "controlSchemes", "asset"))
    if (s.is_object() && s.contains("name") && s["name"].is_string())
      asset->controlSchemes.push_back(s["name"]);
  return asset;
}

InputActionMap* InputActionAsset::FindActionMap(const std::string& mapName) const {
  for (auto& m : maps)
    if (m->name == mapName) return m.get();
  return nullptr;
}

// Splits at the first slash: "Game/Fire" looks for "Fire" in the map "Game" only, with no fallback
// to other maps. Without a slash, the first match in map order wins.
InputAction* InputActionAsset::FindAction(const std::string& path) const {
  size_t slash = path.find('/');
  if (slash != std::string::npos) {
    InputActionMap* m = FindActionMap(path.substr(0, slash));
    return m ? m->FindAction(path.substr(slash + 1)) : nullptr;
  }
  for (auto& m : maps)
    if (InputAction* a = m->FindAction(path)) return a;
  return nullptr;
}

bool InputActionAsset::Contains(const InputAction* action) const {
  for (auto& m : maps)
    for (auto& a : m->actions)
      if (a.get() == action) return true;
  return false;
}

std::vector<InputAction*> InputActionAsset::Actions() const {
  std::vector<InputAction*> out;
  Actions(out);
  return out;
}

void InputActionAsset::Actions(std::vector<InputAction*>& out) const {
  out.clear();
  for (auto& m : maps)
    for (auto& a : m->actions) out.push_back(a.get());
}

void InputActionAsset::Enable() {
  for (auto& m : maps) m->Enable();
}
void InputActionAsset::Disable() {
  for (auto& m : maps) m->Disable();
}

void InputActionAsset::Attach(Engine& e) {
  // Dropping earlier listeners first means that attaching twice does not deliver each event twice.
  Detach();
  engine = &e;
  InputSystem& input = InputSystem::Of(e);
  pointerListener = input.pointer.Add([this](const PointerEvent& ev) { OnPointer(ev); });
  tickListener = input.tick.Add([this](double now) {
    // The actions as they were when the tick began, in storage that stays between frames.
    Actions(tickActions);
    for (InputAction* a : tickActions) a->Tick(now);
  });
}

void InputActionAsset::Detach() {
  if (!engine) return;
  // Uses GetSystem because InputSystem::Of would create an input system just to remove listeners
  // from it. Calling Detach again does nothing, as engine is null by then.
  if (InputSystem* input = engine->GetSystem<InputSystem>()) {
    input->pointer.Remove(pointerListener);
    input->tick.Remove(tickListener);
  }
  engine = nullptr;
}

void InputActionAsset::OnPointer(const PointerEvent& e) {
  if (!devices.empty() && std::find(devices.begin(), devices.end(), e.device) == devices.end()) return;
  double now = engine ? InputSystem::Of(*engine).Now() : 0;
  // The list is complete before the first action runs, so a handler that adds actions does not
  // disturb this loop; a new action waits for the next event.
  for (InputAction* a : Actions()) a->OnPointer(e, now);
}
