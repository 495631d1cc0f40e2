#include "engine/scene/SceneData.h"

#include <unordered_map>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace engine {

namespace {
FieldReader::AssetResolver g_resolver;
std::function<bool(const Object*, std::string&, std::string&)> g_namer;

struct Builder {
  const SceneDocument& doc;
  Scene* scene;
  FieldReader reader;
  BuildResult result;
  std::vector<GameObject*> created;
  struct PendingFields {
    Component* component;
    const Json* fields;
    std::string where;
  };
  std::vector<PendingFields> fields;

  explicit Builder(const SceneDocument& d, Scene* s) : doc(d), scene(s) {}

  void Error(const std::string& msg) {
    std::string full = doc.file + ": " + msg;
    Debug::LogError(full);
    result.errors.push_back(std::move(full));
  }

  static Vector3 Vec3(const Json& j, Vector3 def) {
    if (!j.is_array() || j.size() != 3) return def;
    for (auto& e : j)
      if (!e.is_number()) return def;
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
  }

  GameObject* BuildObject(const Json& o, GameObject* parent, const std::string& path) {
    if (!o.is_object()) {
      Error("object at " + path + " is not a JSON object");
      return nullptr;
    }
    std::string name = o.value("name", std::string("GameObject"));
    if (!o.contains("name") || !o["name"].is_string()) name = "GameObject";
    std::string where = "object '" + (path.empty() ? name : path + "/" + name) + "'";
    GameObject* go = GameObject::CreateIn(scene, name, true);
    created.push_back(go);
    if (parent) go->transform()->SetParent(parent->transform(), false);
    if (o.contains("id")) {
      if (o["id"].is_number_integer())
        reader.Define(o["id"].get<long long>(), go);
      else
        Error(where + ": field 'id': expected an integer");
    }
    if (o.contains("active")) {
      if (o["active"].is_boolean())
        go->SetActive(o["active"].get<bool>());
      else
        Error(where + ": field 'active': expected a boolean");
    }
    if (o.contains("layer")) {
      if (o["layer"].is_number_integer() && o["layer"].get<int>() >= 0 && o["layer"].get<int>() <= 31)
        go->set_layer(o["layer"].get<int>());
      else
        Error(where + ": field 'layer': expected an integer from 0 to 31");
    }
    if (o.contains("tag")) {
      if (o["tag"].is_string())
        go->set_tag(o["tag"].get<std::string>());
      else
        Error(where + ": field 'tag': expected a string");
    }
    if (o.contains("transform")) {
      const Json& t = o["transform"];
      Transform* tr = go->transform();
      if (!t.is_object()) {
        Error(where + ": field 'transform': expected an object");
      } else {
        if (t.contains("id") && t["id"].is_number_integer()) reader.Define(t["id"].get<long long>(), tr);
        tr->set_localPosition(Vec3(t.value("position", Json()), tr->localPosition()));
        tr->set_localScale(Vec3(t.value("scale", Json()), tr->localScale()));
        if (t.contains("rotation")) {
          Quaternion q;
          FieldReader tmp;
          if (FieldTraits<Quaternion>::Read(t["rotation"], q, tmp))
            tr->set_localRotation(q);
          else
            Error(where + ": field 'transform.rotation': " + tmp.error);
        }
      }
    }
    if (o.contains("components")) {
      const Json& comps = o["components"];
      if (!comps.is_array()) {
        Error(where + ": field 'components': expected a list");
      } else {
        for (const Json& c : comps) BuildComponent(go, c, where);
      }
    }
    if (o.contains("children")) {
      const Json& kids = o["children"];
      if (!kids.is_array()) {
        Error(where + ": field 'children': expected a list");
      } else {
        std::string childPath = path.empty() ? name : path + "/" + name;
        for (const Json& k : kids) BuildObject(k, go, childPath);
      }
    }
    return go;
  }

  void BuildComponent(GameObject* go, const Json& c, const std::string& where) {
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
      Error(where + ": a component without a \"type\" name");
      return;
    }
    std::string typeName = c["type"].get<std::string>();
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    if (!type || !type->isComponent || !type->factory) {
      Error(where + ": unknown component type '" + typeName + "'");
      return;
    }
    Component* comp = go->AddComponent(type);
    if (!comp) {
      Error(where + ": component '" + typeName + "' could not be added");
      return;
    }
    if (c.contains("id")) {
      if (c["id"].is_number_integer())
        reader.Define(c["id"].get<long long>(), comp);
      else
        Error(where + ": component '" + typeName + "': field 'id': expected an integer");
    }
    if (c.contains("enabled")) {
      if (auto* b = dynamic_cast<Behaviour*>(comp); b && c["enabled"].is_boolean()) b->set_enabled(c["enabled"].get<bool>());
    }
    if (c.contains("fields")) {
      if (!c["fields"].is_object())
        Error(where + ": component '" + typeName + "': \"fields\" is not an object");
      else
        fields.push_back({comp, &c["fields"], where + ": component '" + typeName + "'"});
    }
  }

  void ReadFields() {
    for (auto& p : fields) {
      const TypeInfo* type = p.component->GetType();
      for (auto& [key, value] : p.fields->items()) {
        const FieldInfo* f = type ? type->FindField(key) : nullptr;
        std::string at = p.where + ": field '" + key + "'";
        if (!f) {
          Error(at + ": no such field");
          continue;
        }
        reader.context = at + ": ";
        reader.error.clear();
        bool ok = false;
        try {
          ok = f->read(*p.component, value, reader);
        } catch (const std::exception& e) {
          reader.error = e.what();
        }
        if (!ok) Error(at + ": " + (reader.error.empty() ? std::string("bad value") : reader.error));
      }
    }
    for (auto& e : reader.Resolve()) Error(e);
  }
};
}  // namespace

void SetAssetHooks(FieldReader::AssetResolver resolver,
                   std::function<bool(const Object*, std::string&, std::string&)> namer) {
  g_resolver = std::move(resolver);
  g_namer = std::move(namer);
}
const FieldReader::AssetResolver& DefaultAssetResolver() { return g_resolver; }

bool ParseSceneDocument(const std::string& text, const std::string& file, SceneDocument& out, std::string& error) {
  out.file = file;
  try {
    out.json = Json::parse(text);
  } catch (const std::exception& e) {
    error = file + ": does not parse: " + e.what();
    return false;
  }
  if (!out.json.is_object()) {
    error = file + ": is not a JSON object";
    return false;
  }
  if (out.json.contains("name") && out.json["name"].is_string()) out.name = out.json["name"].get<std::string>();
  return true;
}

BuildResult BuildObjects(const SceneDocument& doc, Scene* scene, GameObject* parent, bool wake,
                         FieldReader::AssetResolver assets) {
  Builder b(doc, scene);
  b.reader.assets = assets ? std::move(assets) : g_resolver;
  const Json& j = doc.json;
  if (j.contains("objects")) {
    if (!j["objects"].is_array()) {
      b.Error("\"objects\" is not a list");
    } else {
      for (const Json& o : j["objects"])
        if (GameObject* go = b.BuildObject(o, parent, "")) b.result.roots.push_back(go);
    }
  } else if (j.contains("root")) {
    if (GameObject* go = b.BuildObject(j["root"], parent, "")) b.result.roots.push_back(go);
  } else {
    b.Error("neither \"objects\" nor \"root\"");
  }
  b.ReadFields();
  for (GameObject* go : b.created) go->SetLifecycleDeferred(false);
  if (wake && Engine::Current())
    for (GameObject* go : b.result.roots)
      if (go->IsAlive() && go->activeInHierarchy()) Engine::Get().Awaken(go);
  return b.result;
}

namespace {
void WriteObject(const GameObject* go, const std::unordered_map<const Object*, long long>& ids, FieldWriter& w,
                 Json& out) {
  out = Json::object();
  out["id"] = ids.at(go);
  out["name"] = go->name();
  if (!go->activeSelf()) out["active"] = false;
  if (go->layer() != 0) out["layer"] = go->layer();
  if (go->tag() != "Untagged") out["tag"] = go->tag();
  const Transform* t = go->transform();
  Json tr = Json::object();
  tr["id"] = ids.at(t);
  tr["position"] = {t->localPosition().x, t->localPosition().y, t->localPosition().z};
  Quaternion q = t->localRotation();
  tr["rotation"] = {q.x, q.y, q.z, q.w};
  tr["scale"] = {t->localScale().x, t->localScale().y, t->localScale().z};
  out["transform"] = tr;
  Json comps = Json::array();
  for (auto& c : go->components()) {
    if (c.get() == t || !c->IsAlive()) continue;
    const TypeInfo* type = c->GetType();
    if (!type) {
      Debug::LogError("Instantiate: component of an unregistered type on '" + go->name() + "' is not copied");
      continue;
    }
    Json cj = Json::object();
    cj["id"] = ids.at(c.get());
    cj["type"] = type->name;
    if (auto* b = dynamic_cast<const Behaviour*>(c.get()); b && !b->enabled()) cj["enabled"] = false;
    Json fields = Json::object();
    for (const FieldInfo* f : type->AllFields()) {
      Json v;
      f->write(*c, v, w);
      fields[f->name] = std::move(v);
    }
    if (!fields.empty()) cj["fields"] = std::move(fields);
    comps.push_back(std::move(cj));
  }
  if (!comps.empty()) out["components"] = std::move(comps);
  Json kids = Json::array();
  for (auto& child : t->childObjects()) {
    if (!child->IsAlive()) continue;
    Json k;
    WriteObject(child.get(), ids, w, k);
    kids.push_back(std::move(k));
  }
  if (!kids.empty()) out["children"] = std::move(kids);
}

void NumberTree(const GameObject* go, std::unordered_map<const Object*, long long>& ids, long long& next) {
  ids[go] = next++;
  for (auto& c : go->components()) ids[c.get()] = next++;
  for (auto& child : go->transform()->childObjects()) NumberTree(child.get(), ids, next);
}
}  // namespace

Json SerializeTree(const GameObject* root, FieldWriter* external) {
  std::unordered_map<const Object*, long long> ids;
  long long next = 1;
  NumberTree(root, ids, next);
  FieldWriter w;
  if (external) w = *external;
  auto outer = w.localId;
  w.localId = [&ids, outer](const Object* o, long long& id) {
    auto it = ids.find(o);
    if (it != ids.end()) {
      id = it->second;
      return true;
    }
    return outer ? outer(o, id) : false;
  };
  if (!w.assetName) w.assetName = g_namer;
  Json doc = Json::object();
  WriteObject(root, ids, w, doc["root"]);
  return doc;
}

GameObject* InstantiateTree(const GameObject* original, GameObject* parent, bool worldPositionStays) {
  if (!original || !original->IsAlive()) {
    Debug::LogError("The Object you want to instantiate is null.");
    return nullptr;
  }
  // References that leave the copied tree keep pointing at the same objects: they travel as negative ids.
  std::vector<Object*> externals;
  FieldWriter w;
  w.localId = [&externals](const Object* o, long long& id) {
    if (!dynamic_cast<const GameObject*>(o) && !dynamic_cast<const Component*>(o)) return false;
    externals.push_back(const_cast<Object*>(o));
    id = -static_cast<long long>(externals.size());
    return true;
  };
  SceneDocument doc;
  doc.file = "Instantiate(" + original->name() + ")";
  doc.json = SerializeTree(original, &w);

  Scene* scene = parent ? parent->scene() : original->scene();
  if (!scene || scene == SceneManager::DontDestroyOnLoadScene() || !scene->isLoaded())
    scene = SceneManager::GetActiveScene();
  if (!scene && Engine::Current()) scene = Engine::Get().scenes().CreateScene("Untitled");

  Builder b(doc, scene);
  b.reader.assets = g_resolver;
  for (size_t i = 0; i < externals.size(); ++i) b.reader.Define(-static_cast<long long>(i + 1), externals[i]);
  GameObject* copy = b.BuildObject(doc.json["root"], nullptr, "");
  b.ReadFields();
  if (!copy) return nullptr;
  copy->Object::set_name(original->name() + "(Clone)");
  for (auto& c : copy->components()) c->Object::set_name(copy->name());
  const Transform* ot = original->transform();
  Transform* ct = copy->transform();
  if (parent) {
    ct->SetParent(parent->transform(), false);
    if (worldPositionStays) {
      ct->set_position(ot->position());
      ct->set_rotation(ot->rotation());
    }
  } else {
    ct->set_position(ot->position());
    ct->set_rotation(ot->rotation());
  }
  for (GameObject* go : b.created) go->SetLifecycleDeferred(false);
  if (Engine::Current() && copy->activeInHierarchy()) Engine::Get().Awaken(copy);
  return copy;
}

GameObject* Instantiate(const GameObject* original) { return InstantiateTree(original, nullptr, false); }
GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
  return InstantiateTree(original, parent ? parent->gameObject() : nullptr, worldPositionStays);
}
GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation) {
  GameObject* go = InstantiateTree(original, nullptr, false);
  if (go) {
    go->transform()->set_position(position);
    go->transform()->set_rotation(rotation);
  }
  return go;
}

}  // namespace engine
