/*
 * Moves values between JSON and C++ objects through the field lists that Describe builds.
 * TypeFields matches JSON keys to declared fields and hands each value to its codec, while the
 * material and template codecs turn path strings into assets through the context's AssetDatabase.
 * Errors leave as SceneFileError carrying the path that PathScope keeps in the LoadContext. The
 * component registry ties type names to these lists, and SendMessage uses it to call methods by
 * name.
 */
#include "platform/core/Reflection.h"

#include <limits>

#include "platform/core/CoreComponents.h"

// Scene and template readers set ids; AssetDatabase::Read does not, so a stand-alone asset that
// holds an object reference fails here.
GameObject* LoadContext::Resolve(const std::string& id) const {
  if (!ids) Fail("references are not allowed here");
  auto it = ids->find(id);
  if (it == ids->end()) Fail("no object with id \"" + id + "\" in this file");
  return it->second;
}

// Elements past the array's end keep what the caller put in out: Color passes n = 4 and minimum =
// 3, so [1, 0, 0] leaves its preset alpha of 1.
void ReadFloats(const Json& j, LoadContext& c, float* out, size_t n, size_t minimum) {
  if (!j.is_array() || j.size() < minimum || j.size() > n)
    c.Fail("expected an array of " + std::to_string(minimum == n ? n : minimum) +
           (minimum == n ? "" : " to " + std::to_string(n)) + " numbers");
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) c.Fail("element " + std::to_string(i) + " is not a number");
    double d = j[i].get<double>();
    if (!std::isfinite(d)) c.Fail("element " + std::to_string(i) + " is not finite");
    // Beyond a float's range it would turn infinite (and save as null).
    if (std::fabs(d) > std::numeric_limits<float>::max())
      c.Fail("element " + std::to_string(i) + " is out of the range of a 32-bit float");
    out[i] = static_cast<float>(d);
  }
}

// Fields without a key in j keep their current value, so defaults survive. nlohmann::json sorts
// object keys, so fields load in key order, not in declaration order.
void TypeFields::LoadObject(void* obj, const Json& j, LoadContext& ctx, bool strict,
                            const char* alsoSkip) const {
  if (!j.is_object()) ctx.Fail("expected an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key == "type" || (alsoSkip && key == alsoSkip)) continue;
    const FieldInfo* f = nullptr;
    for (const auto& fi : fields)
      if (fi.name == key) f = &fi;
    if (!f) {
      if (strict) {
        PathScope scope(ctx, key);
        ctx.Fail("unknown field \"" + key + "\"");
      }
      continue;
    }
    PathScope scope(ctx, key);
    f->load(obj, it.value(), ctx);
  }
}

Json TypeFields::SaveObject(const void* obj, SaveContext& ctx) const {
  Json j = Json::object();
  for (const auto& f : fields) j[f.name] = f.save(obj, ctx);
  return j;
}

Json FieldCodec<std::shared_ptr<Material>>::Save(const std::shared_ptr<Material>& m, SaveContext&) {
  if (!m) return nullptr;
  // A material with an asset path is saved as that path alone; its name and colours are written
  // only when it has none.
  if (!m->assetPath.empty()) return m->assetPath;
  Json j{{"name", m->name}, {"color", Json::array({m->color.r, m->color.g, m->color.b, m->color.a})}};
  Json props = Json::object();
  for (auto& [k, c] : m->colors) props[k] = Json::array({c.r, c.g, c.b, c.a});
  j["colors"] = props;
  return j;
}

void FieldCodec<std::shared_ptr<Material>>::Load(std::shared_ptr<Material>& m, const Json& j,
                                                 LoadContext& c) {
  if (j.is_null()) {
    m.reset();
  } else if (j.is_string()) {
    try {
      m = c.assets->LoadMaterial(j.get_ref<const std::string&>());  // no copy of the path
    } catch (const SceneFileError& e) {
      // Rethrown from the referring file's context, so the error shows where the material was
      // asked for and keeps the inner message.
      c.Fail(std::string("cannot load material: ") + e.what());
    }
  } else if (j.is_object()) {
    m = std::make_shared<Material>();
    for (auto it = j.begin(); it != j.end(); ++it) {
      PathScope scope(c, it.key());
      if (it.key() == "name") {
        FieldCodec<std::string>::Load(m->name, it.value(), c);
      } else if (it.key() == "color") {
        FieldCodec<Color>::Load(m->color, it.value(), c);
      } else if (it.key() == "colors") {
        if (!it.value().is_object()) c.Fail("expected an object of named colours");
        for (auto p = it.value().begin(); p != it.value().end(); ++p) {
          PathScope inner(c, p.key());
          Color col;
          FieldCodec<Color>::Load(col, p.value(), c);
          m->colors[p.key()] = col;
        }
      } else {
        c.Fail("unknown material field \"" + it.key() + "\"");
      }
    }
  } else {
    c.Fail("expected a material path or object");
  }
}

void FieldCodec<std::shared_ptr<Template>>::Load(std::shared_ptr<Template>& t, const Json& j,
                                                 LoadContext& c) {
  if (j.is_null()) {
    t.reset();
    return;
  }
  if (!j.is_string()) c.Fail("expected a template path");
  try {
    t = c.assets->LoadTemplate(j.get<std::string>());
  } catch (const SceneFileError& e) {
    c.Fail(std::string("cannot load template: ") + e.what());
  }
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : entries) out.push_back(k);
  return out;
}

ComponentRegistry& ComponentRegistry::Global() {
  // Built once, on first use. Core parts register into the local r, because calling Global() from
  // in here would re-enter the unfinished initialisation.
  static ComponentRegistry registry = [] {
    ComponentRegistry r;
    RegisterCoreComponents(r);
    return r;
  }();
  return registry;
}

int SendMessage(GameObject& object, const std::string& method) {
  int received = 0;
  // Copy: a receiver may add or remove parts.
  std::vector<Ref<Component>> parts;
  for (auto& c : object.Components()) parts.emplace_back(c.get());
  for (auto& r : parts) {
    Component* c = r.Get();
    if (!c) continue;
    const ComponentRegistry::Entry* e = ComponentRegistry::Global().Find(c->TypeName());
    // Call takes the Component pointer as void* and casts it to the part's type, so Component must
    // lie at the very start of the part.
    if (e && e->fields->Call(c, method)) ++received;
  }
  return received;
}
