#pragma once
// Field declarations for scene files: each part type lists its fields once, in
//   static void Describe(TypeBuilder<T>& t) { t.Field("size", &T::size); }
// and the same list loads and saves it. Plain records (nested structs) and data assets use the
// same Describe. Supported field types: bool, int, float, double, std::string, Vector2, Vector3,
// Quaternion (Euler degrees in files), Color, Ref<GameObject>, Ref<any part>,
// std::shared_ptr<Material>, std::shared_ptr<Template>, std::shared_ptr<record asset>,
// std::vector of any of these, and records with a Describe.
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/AssetDatabase.h"
#include "platform/core/Color.h"
#include "platform/core/GameObject.h"
#include "platform/core/Material.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Recycler.h"
#include "platform/core/SceneFileError.h"
#include "platform/core/Template.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

using Json = nlohmann::json;

/// State while reading fields: where we are (for error messages) and how to resolve references.
struct LoadContext {
  std::string file;
  /// When set, the file is this asset path resolved through `assets`, worked out only for an
  /// error message (templates are instantiated often and rarely fail).
  const std::string* assetPath = nullptr;
  RecycledString path;  ///< JSON path of the value being read, e.g. /objects/3/components/0/size
  AssetDatabase* assets = nullptr;
  /// Keys point into the document being read, which outlives the reading.
  using ObjectIds = std::map<std::string_view, GameObject*, std::less<>,
                             RecyclingAllocator<std::pair<const std::string_view, GameObject*>>>;
  ObjectIds* ids = nullptr;  ///< object ids of the file being read

  [[noreturn]] void Fail(const std::string& what) const {
    const std::string at(path.data(), path.size());
    throw SceneFileError(assetPath && assets ? assets->Resolve(*assetPath) : file, at, what);
  }
  GameObject* Resolve(const std::string& id) const;
};

/// State while writing fields: how to name referenced objects.
struct SaveContext {
  std::function<std::string(const GameObject*)> idOf;
};

/// Scoped JSON path segment for error messages.
struct PathScope {
  // Keeps only the length it restores: the path's storage is reused from field to field.
  PathScope(LoadContext& c, std::string_view seg) : ctx(c), saved(c.path.size()) {
    c.path += '/';
    c.path += seg;
  }
  ~PathScope() {
    if (ctx.path.size() > saved) ctx.path.resize(saved);
  }
  LoadContext& ctx;
  size_t saved;
};

template <class T, class = void>
struct FieldCodec;

template <class T>
class TypeBuilder;

template <class T, class = void>
struct HasDescribe : std::false_type {};
template <class T>
struct HasDescribe<T, std::void_t<decltype(T::Describe(std::declval<TypeBuilder<T>&>()))>> : std::true_type {
};

/// One declared field of a type.
struct FieldInfo {
  std::string name;
  std::function<Json(const void*, SaveContext&)> save;
  std::function<void(void*, const Json&, LoadContext&)> load;
};

/// The declared fields of a type, in declaration order, and the methods it offers by name (what
/// buttons and animation clip events call).
struct TypeFields {
  std::vector<FieldInfo> fields;
  std::vector<std::pair<std::string, std::function<void(void*)>>> methods;

  /// Calls the named method on `obj`; false if the type offers none by that name.
  bool Call(void* obj, const std::string& method) const {
    for (auto& [name, fn] : methods)
      if (name == method) {
        fn(obj);
        return true;
      }
    return false;
  }

  /// Loads every key of `j` but "type" (and `alsoSkip`, when given) into the declared fields.
  void LoadObject(void* obj, const Json& j, LoadContext& ctx, bool strict = true,
                  const char* alsoSkip = nullptr) const;
  Json SaveObject(const void* obj, SaveContext& ctx) const;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeFields& f) : out(f) {}
  template <class F, class Owner>
  TypeBuilder& Field(const char* name, F Owner::*member) {
    static_assert(std::is_base_of_v<Owner, T>);
    out.fields.push_back(FieldInfo{name,
                                   [member](const void* obj, SaveContext& ctx) {
                                     return FieldCodec<F>::Save(static_cast<const T*>(obj)->*member, ctx);
                                   },
                                   [member](void* obj, const Json& j, LoadContext& ctx) {
                                     FieldCodec<F>::Load(static_cast<T*>(obj)->*member, j, ctx);
                                   }});
    return *this;
  }
  /// Offers a public method without arguments by name (for buttons and animation clip events).
  template <class Owner, class R>
  TypeBuilder& Method(const char* name, R (Owner::*method)()) {
    static_assert(std::is_base_of_v<Owner, T>);
    out.methods.emplace_back(name, [method](void* obj) { (static_cast<T*>(obj)->*method)(); });
    return *this;
  }

 private:
  TypeFields& out;
};

/// Fields of a described type, built once.
template <class T>
const TypeFields& FieldsOf() {
  static const TypeFields fields = [] {
    TypeFields f;
    TypeBuilder<T> b(f);
    T::Describe(b);
    return f;
  }();
  return fields;
}

// --- codecs -------------------------------------------------------------------------------------

template <>
struct FieldCodec<bool> {
  static Json Save(bool v, SaveContext&) { return v; }
  static void Load(bool& v, const Json& j, LoadContext& c) {
    if (!j.is_boolean()) c.Fail("expected true or false");
    v = j.get<bool>();
  }
};

template <>
struct FieldCodec<int> {
  static Json Save(int v, SaveContext&) { return v; }
  static void Load(int& v, const Json& j, LoadContext& c) {
    if (!j.is_number_integer()) c.Fail("expected an integer");
    auto x = j.get<int64_t>();
    if (x < INT32_MIN || x > INT32_MAX) c.Fail("integer out of 32-bit range");
    v = static_cast<int>(x);
  }
};

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
  static Json Save(F v, SaveContext&) { return std::isfinite(v) ? Json(v) : Json(nullptr); }
  static void Load(F& v, const Json& j, LoadContext& c) {
    if (!j.is_number()) c.Fail("expected a number");
    double d = j.get<double>();
    if (!std::isfinite(d)) c.Fail("number is not finite");
    // Beyond its range a float field would turn infinite (and save as null).
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<F>::max())) c.Fail("number is out of range");
    v = static_cast<F>(d);
  }
};

template <>
struct FieldCodec<std::string> {
  static Json Save(const std::string& v, SaveContext&) { return v; }
  static void Load(std::string& v, const Json& j, LoadContext& c) {
    if (!j.is_string()) c.Fail("expected a string");
    v = j.get<std::string>();
  }
};

/// Reads a fixed-length array of finite numbers.
void ReadFloats(const Json& j, LoadContext& c, float* out, size_t n, size_t minimum);

template <>
struct FieldCodec<Vector2> {
  static Json Save(Vector2 v, SaveContext&) { return Json::array({v.x, v.y}); }
  static void Load(Vector2& v, const Json& j, LoadContext& c) {
    float f[2];
    ReadFloats(j, c, f, 2, 2);
    v = {f[0], f[1]};
  }
};

template <>
struct FieldCodec<Vector3> {
  static Json Save(Vector3 v, SaveContext&) { return Json::array({v.x, v.y, v.z}); }
  static void Load(Vector3& v, const Json& j, LoadContext& c) {
    float f[3];
    ReadFloats(j, c, f, 3, 3);
    v = {f[0], f[1], f[2]};
  }
};

template <>
struct FieldCodec<Quaternion> {
  static Json Save(Quaternion q, SaveContext&) {
    Vector3 e = q.EulerAngles();
    return Json::array({e.x, e.y, e.z});
  }
  static void Load(Quaternion& q, const Json& j, LoadContext& c) {
    float f[3];
    ReadFloats(j, c, f, 3, 3);
    q = Quaternion::Euler(Vector3{f[0], f[1], f[2]});
  }
};

template <>
struct FieldCodec<Color> {
  static Json Save(Color v, SaveContext&) { return Json::array({v.r, v.g, v.b, v.a}); }
  static void Load(Color& v, const Json& j, LoadContext& c) {
    float f[4] = {0, 0, 0, 1};
    ReadFloats(j, c, f, 4, 3);
    v = {f[0], f[1], f[2], f[3]};
  }
};

/// References to objects of the same file: {"ref": "id"} or {"ref": "id", "component": "Type"}
/// (the component name may be omitted for a reference to a part: the field's type decides).
template <class T>
struct FieldCodec<Ref<T>> {
  static Json Save(const Ref<T>& r, SaveContext& ctx) {
    T* p = r.Get();
    if (!p) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>) {
      return Json{{"ref", ctx.idOf(p)}};
    } else {
      return Json{{"ref", ctx.idOf(p->gameObject)}, {"component", p->TypeName()}};
    }
  }
  static void Load(Ref<T>& r, const Json& j, LoadContext& c) {
    if (j.is_null()) {
      r = Ref<T>();
      return;
    }
    if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string())
      c.Fail("expected {\"ref\": \"<object id>\"} or null");
    GameObject* o = c.Resolve(j["ref"].get<std::string>());
    if constexpr (std::is_same_v<T, GameObject>) {
      r = Ref<GameObject>(o);
    } else {
      T* comp = o->GetComponent<T>();
      if (!comp) c.Fail("object \"" + j["ref"].get<std::string>() + "\" has no part of the field's type");
      r = Ref<T>(comp);
    }
  }
};

template <>
struct FieldCodec<std::shared_ptr<Material>> {
  static Json Save(const std::shared_ptr<Material>& m, SaveContext&);
  static void Load(std::shared_ptr<Material>& m, const Json& j, LoadContext& c);
};

template <>
struct FieldCodec<std::shared_ptr<Template>> {
  static Json Save(const std::shared_ptr<Template>& t, SaveContext&) {
    if (!t) return nullptr;
    return t->path;
  }
  static void Load(std::shared_ptr<Template>& t, const Json& j, LoadContext& c);
};

/// Data assets with a Describe: a path string (loaded and shared) or an inline object.
template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<HasDescribe<T>::value>> {
  static Json Save(const std::shared_ptr<T>& p, SaveContext& ctx) {
    if (!p) return nullptr;
    if constexpr (requires { p->assetPath; }) {
      if (!p->assetPath.empty()) return p->assetPath;
    }
    return FieldsOf<T>().SaveObject(p.get(), ctx);
  }
  static void Load(std::shared_ptr<T>& p, const Json& j, LoadContext& c) {
    if (j.is_null()) {
      p.reset();
    } else if (j.is_string()) {
      p = c.assets->Load<T>(j.get<std::string>());
    } else if (j.is_object()) {
      p = std::make_shared<T>();
      FieldsOf<T>().LoadObject(p.get(), j, c);
    } else {
      c.Fail("expected an asset path or an object");
    }
  }
};

/// Plain records with a Describe, stored inline.
template <class T>
struct FieldCodec<T, std::enable_if_t<HasDescribe<T>::value && !std::is_base_of_v<Component, T>>> {
  static Json Save(const T& v, SaveContext& ctx) { return FieldsOf<T>().SaveObject(&v, ctx); }
  static void Load(T& v, const Json& j, LoadContext& c) { FieldsOf<T>().LoadObject(&v, j, c); }
};

/// A watched field loads through a copy, so that the load counts as one reported write.
template <class T>
struct FieldCodec<Watched<T>> {
  static Json Save(const Watched<T>& v, SaveContext& ctx) { return FieldCodec<T>::Save(v.Get(), ctx); }
  static void Load(Watched<T>& v, const Json& j, LoadContext& c) {
    T value = v.Get();
    FieldCodec<T>::Load(value, j, c);
    v = value;
  }
};

template <class T, class A>
struct FieldCodec<std::vector<T, A>> {
  static Json Save(const std::vector<T, A>& v, SaveContext& ctx) {
    Json a = Json::array();
    for (const auto& e : v) a.push_back(FieldCodec<T>::Save(e, ctx));
    return a;
  }
  static void Load(std::vector<T, A>& v, const Json& j, LoadContext& c) {
    if (!j.is_array()) c.Fail("expected an array");
    v.clear();
    v.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      PathScope scope(c, std::to_string(i));
      T e{};
      FieldCodec<T>::Load(e, j[i], c);
      v.push_back(std::move(e));
    }
  }
};

template <class T>
std::shared_ptr<T> AssetDatabase::Load(const std::string& path) {
  auto it = cache.find(path);
  if (it != cache.end()) return std::static_pointer_cast<T>(it->second);
  auto asset = Read<T>(ReadJson(path), path);
  cache[path] = asset;
  return asset;
}

template <class T>
std::shared_ptr<T> AssetDatabase::Read(const Json& document, const std::string& path) {
  auto asset = std::make_shared<T>();
  LoadContext ctx;
  ctx.file = Resolve(path);
  ctx.assets = this;
  FieldsOf<T>().LoadObject(asset.get(), document, ctx);
  if constexpr (requires { asset->assetPath; }) asset->assetPath = path;
  return asset;
}

// --- part registry ------------------------------------------------------------------------------

/// Registered part types: name -> factory and fields.
class ComponentRegistry {
 public:
  struct Entry {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    const TypeFields* fields;
  };

  template <class T>
  void Register() {
    Entry e{T::kTypeName, [] { return std::make_unique<T>(); }, &FieldsOf<T>()};
    entries[e.name] = std::move(e);
  }
  const Entry* Find(const std::string& name) const {
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : &it->second;
  }
  std::vector<std::string> Names() const;

  /// The registry every scene file is read with.
  static ComponentRegistry& Global();

 private:
  std::map<std::string, Entry> entries;
};

/// Calls `method` on every part of `object` whose registered type offers it (like a message sent
/// to the object). Returns how many parts received it.
int SendMessage(GameObject& object, const std::string& method);
