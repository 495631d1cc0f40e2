// CollectData at build time: the scene document is built into a scratch scene (nothing wakes), each
// TerrainNavData collects against the physics world, and its results are written into the document.
#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneData.h"
#include "world/TerrainNavData.h"

namespace Velk {

namespace {

using engine::Json;
constexpr const char* kTypeName = "Velk.TerrainNavData";
constexpr const char* kMeshColliderName = "MeshCollider";

template <class T>
Json Write(const T& v) {
  engine::FieldWriter writer;
  return engine::FieldTraits<T>::Write(v, writer);
}

Json& FieldsOf(Json& component) {
  if (!component.contains("fields") || !component["fields"].is_object()) component["fields"] = Json::object();
  return component["fields"];
}

// Writes what CollectData produced for nav (on go) into the document's object jo.
void WriteBack(Json& jo, engine::GameObject* go, const TerrainNavData& nav, Json& jnav) {
  FieldsOf(jnav)["heightData"] = Write(nav.heightData);
  Json& components = jo["components"];
  Json* mesh = nullptr;
  for (Json& c : components)
    if (c.is_object() && c.value("type", std::string()) == kMeshColliderName) {
      mesh = &c;
      break;
    }
  if (!mesh) {
    components.push_back(Json{{"type", kMeshColliderName}, {"fields", Json::object()}});
    mesh = &components.back();
  }
  const auto* collider = go->GetComponent<engine::MeshCollider>();
  Json& fields = FieldsOf(*mesh);
  fields["vertices"] = Write(collider->vertices());
  fields["triangles"] = Write(collider->triangles());
  engine::Transform* t = go->transform();
  Json& jt = jo["transform"];
  if (!jt.is_object()) jt = Json::object();
  const engine::Vector3 p = t->localPosition(), s = t->localScale();
  const engine::Quaternion q = t->localRotation();
  jt["position"] = {p.x, p.y, p.z};
  jt["rotation"] = {q.x, q.y, q.z, q.w};
  jt["scale"] = {s.x, s.y, s.z};
}

struct Baker {
  bool changed = false;
  // Walks a document's objects beside the objects built from them: same order, same children.
  void Walk(Json& list, const std::vector<engine::GameObject*>& built) {
    if (!list.is_array() || list.size() != built.size()) return;
    for (std::size_t i = 0; i < built.size(); ++i) {
      Json& jo = list[i];
      engine::GameObject* go = built[i];
      if (!jo.is_object()) continue;
      if (jo.contains("components") && jo["components"].is_array()) {
        std::vector<TerrainNavData*> navs = go->GetComponents<TerrainNavData>();
        std::size_t k = 0;
        for (std::size_t c = 0; c < jo["components"].size(); ++c) {
          Json& jc = jo["components"][c];
          if (!jc.is_object() || jc.value("type", std::string()) != kTypeName) continue;
          if (k >= navs.size()) break;
          // The index, not a reference: WriteBack may append to the list.
          if (navs[k]->CollectData()) {
            Json copy = jc;
            WriteBack(jo, go, *navs[k], copy);
            jo["components"][c] = std::move(copy);
            changed = true;
          }
          ++k;
        }
      }
      if (jo.contains("children")) {
        std::vector<engine::GameObject*> kids;
        engine::Transform* t = go->transform();
        for (int c = 0; c < t->childCount(); ++c) kids.push_back(t->GetChild(c)->gameObject());
        Walk(jo["children"], kids);
      }
    }
  }
};

}  // namespace

bool BakeTerrainNavData(const std::string& file, std::string& text, std::vector<std::string>* notes) {
  if (text.find(kTypeName) == std::string::npos) return false;
  engine::SceneDocument doc;
  std::string error;
  if (!engine::ParseSceneDocument(text, file, doc, error) || !doc.json.is_object() || !doc.json.contains("objects"))
    return false;
  const int handler = engine::Debug::AddHandler([&](const std::string& m, const std::string&, engine::LogType) {
    if (notes) notes->push_back(file + ": " + m);
  });
  Baker baker;
  {
    engine::Scene scratch(0, "bake", "", -1);
    // Asset references are left empty: the lattice only needs the colliders.
    engine::BuildResult built = engine::BuildObjects(
        doc, &scratch, nullptr, false,
        [](const std::string&, const std::string&, const engine::TypeInfo*) -> engine::Object* { return nullptr; });
    if (built.errors.empty()) baker.Walk(doc.json["objects"], built.roots);
  }
  engine::Debug::RemoveHandler(handler);
  if (baker.changed) text = doc.json.dump(1);
  return baker.changed;
}

}  // namespace Velk
