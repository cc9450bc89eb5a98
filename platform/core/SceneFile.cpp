/*
 * Builds engine objects from scene and template JSON and writes them back. Reading takes two
 * passes that share one Reader: ReadObject walks the object tree, creating objects and parts,
 * noting ids and queuing each part's fields; ReadAllFields then works through the queue, when ids
 * from the whole file are known and references can point forward. An object with a template key
 * goes through Instantiate, which runs a Reader of its own. Writing also takes two steps:
 * AssignIds gives each object a unique id, then WriteObject turns the tree into JSON that names
 * references by those ids.
 */
#include "platform/core/SceneFile.h"

#include <map>
#include <set>

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"

namespace {

// Fields of one part waiting for the second pass. json points into the document, which must stay
// alive until ReadAllFields is done; path is a copy, since ctx.path has moved on by then.
struct PendingFields {
  Component* component;
  const TypeFields* fields;
  const Json* json;
  RecycledString path;
};

// ctx.ids points at this object's own ids member, so a Reader must not be copied or moved once
// built.
struct Reader {
  Engine& engine;
  LoadContext ctx;
  LoadContext::ObjectIds ids;
  std::vector<PendingFields, RecyclingAllocator<PendingFields>> pending;

  Reader(Engine& e, const std::string& file) : engine(e) {
    ctx.file = file;
    ctx.assets = &e.assets;
    ctx.ids = &ids;
  }
  /// Reading a template from `assetPath` (resolved only when an error names the file).
  Reader(Engine& e, const std::string* assetPath) : engine(e) {
    ctx.assetPath = assetPath;
    ctx.assets = &e.assets;
    ctx.ids = &ids;
  }

  // Keys that are absent leave the transform alone, so a template instance keeps the pose its
  // template gave it unless the placing object overrides it.
  void ReadTransform(GameObject* o, const Json& j) {
    if (j.contains("position")) {
      PathScope s(ctx, "position");
      Vector3 p;
      FieldCodec<Vector3>::Load(p, j["position"], ctx);
      o->transform->SetLocalPosition(p);
    }
    if (j.contains("rotation")) {
      PathScope s(ctx, "rotation");
      Quaternion q;
      FieldCodec<Quaternion>::Load(q, j["rotation"], ctx);
      o->transform->SetLocalRotation(q);
    }
    if (j.contains("scale")) {
      PathScope s(ctx, "scale");
      Vector3 sc;
      FieldCodec<Vector3>::Load(sc, j["scale"], ctx);
      o->transform->SetLocalScale(sc);
    }
  }

  void ReadHeader(GameObject* o, const Json& j) {
    // worldPosition and worldRotation are accepted because Save can write them, but they are not
    // applied; the local pose decides.
    static const std::set<std::string> known = {
        "name",  "id",         "tag",      "layer",    "active",        "position",      "rotation",
        "scale", "components", "children", "template", "worldPosition", "worldRotation", "persistent"};
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!known.count(it.key())) {
        PathScope s(ctx, it.key());
        ctx.Fail("unknown object key \"" + it.key() + "\"");
      }
    if (j.contains("name")) {
      PathScope s(ctx, "name");
      FieldCodec<std::string>::Load(o->name, j["name"], ctx);
    }
    if (j.contains("tag")) {
      PathScope s(ctx, "tag");
      FieldCodec<std::string>::Load(o->tag, j["tag"], ctx);
    }
    if (j.contains("layer")) {
      PathScope s(ctx, "layer");
      const Json& l = j["layer"];
      if (l.is_string()) {
        int n = engine.layers.NameToLayer(l.get<std::string>());
        if (n < 0) ctx.Fail("unknown layer \"" + l.get<std::string>() + "\"");
        o->layer = n;
      } else {
        int n = 0;
        FieldCodec<int>::Load(n, l, ctx);
        if (n < 0 || n > 31) ctx.Fail("layer must be 0 to 31");
        o->layer = n;
      }
    }
    if (j.contains("persistent")) {
      PathScope s(ctx, "persistent");
      FieldCodec<bool>::Load(o->persistent, j["persistent"], ctx);
    }
    if (j.contains("id")) {
      PathScope s(ctx, "id");
      const Json& value = j["id"];
      if (!value.is_string()) ctx.Fail("expected a string");
      // Held by reference because ids stores a view of the string; a view of a local copy would
      // dangle after this block.
      const std::string& id = value.get_ref<const std::string&>();
      if (!ids.emplace(id, o).second) ctx.Fail("duplicate object id \"" + id + "\"");
      o->fileId.assign(id.data(), id.size());
    }
    ReadTransform(o, j);
  }

  // Parts are added to those the object already has, so a list beside a template key extends the
  // template's parts.
  void ReadComponents(GameObject* o, const Json& j) {
    if (!j.contains("components")) return;
    PathScope s(ctx, "components");
    const Json& list = j["components"];
    if (!list.is_array()) ctx.Fail("expected an array of parts");
    pending.reserve(pending.size() + list.size());
    o->ReserveComponents(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      PathScope si(ctx, std::to_string(i));
      const Json& cj = list[i];
      if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
        ctx.Fail("a part needs a \"type\" string");
      std::string type = cj["type"].get<std::string>();
      const ComponentRegistry::Entry* entry = ComponentRegistry::Global().Find(type);
      if (!entry) ctx.Fail("unknown part type \"" + type + "\"");
      Component* c = o->AddComponent(entry->create());
      pending.push_back({c, entry->fields, &cj, ctx.path});
    }
  }

  // Instantiate has finished the template's own fields by the time ReadHeader and ReadTransform
  // run, so the keys given here win. Its Reader has a separate id table: two instances of one
  // template do not clash, and objects inside a template cannot be referred to by their template
  // ids from this file.
  GameObject* ReadObject(const Json& j, Transform* parent) {
    if (!j.is_object()) ctx.Fail("expected an object");
    GameObject* o;
    if (j.contains("template")) {
      PathScope s(ctx, "template");
      if (!j["template"].is_string()) ctx.Fail("expected a template path");
      std::shared_ptr<Template> tpl;
      try {
        tpl = engine.assets.LoadTemplate(j["template"].get<std::string>());
      } catch (const SceneFileError& e) {
        ctx.Fail(std::string("cannot load template: ") + e.what());
      }
      o = SceneFile::Instantiate(engine, *tpl, parent);
    } else {
      o = engine.CreateObject("GameObject", parent);
    }
    ReadHeader(o, j);
    ReadComponents(o, j);
    if (j.contains("children")) {
      PathScope s(ctx, "children");
      const Json& kids = j["children"];
      if (!kids.is_array()) ctx.Fail("expected an array of objects");
      o->transform->ReserveChildren(static_cast<int>(kids.size()));
      for (size_t i = 0; i < kids.size(); ++i) {
        PathScope si(ctx, std::to_string(i));
        ReadObject(kids[i], o->transform);
      }
    }
    if (j.contains("active")) {
      PathScope s(ctx, "active");
      bool active = true;
      FieldCodec<bool>::Load(active, j["active"], ctx);
      o->SetActive(active);
    }
    return o;
  }

  void ReadAllFields() {
    for (auto& p : pending) {
      // Restoring the saved path lets an error name the part it came from, such as
      // /objects/3/components/0/size.
      ctx.path = p.path;
      const Json& cj = *p.json;
      if (cj.contains("enabled")) {
        PathScope s(ctx, "enabled");
        bool en = true;
        FieldCodec<bool>::Load(en, cj["enabled"], ctx);
        p.component->SetEnabled(en);
      }
      p.fields->LoadObject(p.component, cj, ctx, true, "enabled");
    }
    ctx.path.clear();
  }
};

// AssignIds must run before WriteObject, which calls ctx.idOf. That function captures this, so the
// Writer has to stay where it is.
struct Writer {
  std::map<const GameObject*, std::string> idMap;
  SaveContext ctx;
  bool worldPose = false;

  // An id survives only if a single object holds it; the other objects are numbered. With file ids
  // a, b, b and none, the first keeps a and the rest become #1, #2 and #3. Kept ids are collected
  // first so that numbering can step over them: if a were instead #1, the rest would get #2, #3
  // and #4.
  void AssignIds(const std::vector<GameObject*>& objects) {
    auto fileId = [](const GameObject* o) { return std::string(o->fileId.data(), o->fileId.size()); };
    std::map<std::string, int> counts;
    for (GameObject* o : objects)
      if (o && !o->fileId.empty()) ++counts[fileId(o)];
    int n = 0;
    std::set<std::string> used;
    for (GameObject* o : objects) {
      if (!o) continue;
      if (!o->fileId.empty() && counts[fileId(o)] == 1) {
        idMap[o] = fileId(o);
        used.insert(fileId(o));
      }
    }
    for (GameObject* o : objects) {
      if (!o || idMap.count(o)) continue;
      std::string id;
      do id = "#" + std::to_string(++n);
      while (used.count(id));
      used.insert(id);
      idMap[o] = id;
    }
    ctx.idOf = [this](const GameObject* o) {
      auto it = idMap.find(o);
      return it == idMap.end() ? std::string() : it->second;
    };
  }

  // No template key is written: an object that came from a template is saved in full, with its
  // parts and children, and loads without it.
  Json WriteObject(const GameObject& o) {
    Json j = Json::object();
    j["name"] = o.name;
    j["id"] = ctx.idOf(&o);
    if (o.tag != "Untagged") j["tag"] = o.tag;
    std::string layerName = o.GetEngine().layers.LayerToName(o.layer);
    // A layer without a name is saved by number; ReadHeader takes either form.
    j["layer"] = layerName.empty() ? Json(o.layer.Get()) : Json(layerName);
    if (!o.ActiveSelf()) j["active"] = false;
    if (o.persistent) j["persistent"] = true;
    SaveContext& c = ctx;
    j["position"] = FieldCodec<Vector3>::Save(o.transform->GetLocalPosition(), c);
    j["rotation"] = FieldCodec<Quaternion>::Save(o.transform->GetLocalRotation(), c);
    j["scale"] = FieldCodec<Vector3>::Save(o.transform->GetLocalScale(), c);
    if (worldPose) {
      j["worldPosition"] = FieldCodec<Vector3>::Save(o.transform->GetPosition(), c);
      j["worldRotation"] = FieldCodec<Quaternion>::Save(o.transform->GetRotation(), c);
    }
    Json comps = Json::array();
    for (size_t i = 1; i < o.Components().size(); ++i) {
      const Component* comp = o.Components()[i].get();
      const ComponentRegistry::Entry* entry = ComponentRegistry::Global().Find(comp->TypeName());
      Json cj = entry ? entry->fields->SaveObject(comp, c) : Json::object();
      Json out = Json::object();
      out["type"] = comp->TypeName();
      if (!comp->IsEnabled()) out["enabled"] = false;
      for (auto it = cj.begin(); it != cj.end(); ++it) out[it.key()] = std::move(it.value());
      comps.push_back(out);
    }
    // Moved, not copied: a copy per level makes saving a deep tree quadratic.
    if (!comps.empty()) j["components"] = std::move(comps);
    Json kids = Json::array();
    for (Transform* ch : o.transform->Children())
      if (!ch->gameObject->IsDestroyed()) kids.push_back(WriteObject(*ch->gameObject));
    if (!kids.empty()) j["children"] = std::move(kids);
    return j;
  }
};

void CollectTree(const GameObject& root, std::vector<GameObject*>& out) {
  const_cast<Transform*>(root.transform)->Walk([&](Transform& t) { out.push_back(t.gameObject); });
}

}  // namespace

// Accepts name and settings as known keys but applies neither. Reading the fields waits until the
// loop has created all the objects, so a part may refer to one later in the list.
void SceneFile::Load(Engine& engine, const Json& scene, const std::string& file) {
  Reader r(engine, file);
  if (!scene.is_object()) r.ctx.Fail("a scene file holds one object {\"name\", \"settings\", \"objects\"}");
  for (auto it = scene.begin(); it != scene.end(); ++it)
    if (it.key() != "name" && it.key() != "settings" && it.key() != "objects") {
      PathScope s(r.ctx, it.key());
      r.ctx.Fail("unknown scene key \"" + it.key() + "\"");
    }
  if (!scene.contains("objects")) return;
  PathScope s(r.ctx, "objects");
  const Json& objs = scene["objects"];
  if (!objs.is_array()) r.ctx.Fail("expected an array of objects");
  for (size_t i = 0; i < objs.size(); ++i) {
    PathScope si(r.ctx, std::to_string(i));
    r.ReadObject(objs[i], nullptr);
  }
  r.ReadAllFields();
}

GameObject* SceneFile::Instantiate(Engine& engine, const Template& tpl, Transform* parent) {
  static const std::string kNoFile = "<template>";
  Reader r = tpl.path.empty() ? Reader(engine, kNoFile) : Reader(engine, &tpl.path);
  // Templates inside templates come back here through ReadObject, so batches nest; each BeginBatch
  // needs its EndBatch, on the error path too.
  engine.BeginBatch();
  GameObject* o = nullptr;
  try {
    o = r.ReadObject(tpl.root, parent);
    r.ReadAllFields();
  } catch (...) {
    if (o) engine.DestroyImmediate(o);
    engine.EndBatch();
    throw;
  }
  engine.EndBatch();
  return o;
}

Json SceneFile::Save(const Engine& engine, bool worldPose) {
  Writer w;
  w.worldPose = worldPose;
  std::vector<GameObject*> live;
  for (GameObject* o : engine.Objects())
    if (o && !o->IsDestroyed()) live.push_back(o);
  w.AssignIds(live);
  Json objs = Json::array();
  for (GameObject* o : live)
    if (!o->transform->GetParent()) objs.push_back(w.WriteObject(*o));
  Json doc = Json::object();
  doc["name"] = engine.ActiveSceneName();
  // SceneSettings must return valid JSON text; parse throws on anything else.
  doc["settings"] = Json::parse(engine.SceneSettings());
  doc["objects"] = objs;
  return doc;
}

// Returns a bare object, without the scene wrapper Save adds, in the form ReadObject takes. Ids
// cover this tree alone, so references leading out of it get an empty id.
Json SceneFile::SaveTree(const GameObject& root) {
  Writer w;
  std::vector<GameObject*> tree;
  CollectTree(root, tree);
  w.AssignIds(tree);
  return w.WriteObject(root);
}
