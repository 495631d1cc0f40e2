/*
 * Turns JSON scene documents into live objects and live object trees back into JSON; copying an
 * object is one after the other. Builder works in two phases: it creates the objects and
 * components of the document and records their ids, then reads component fields, so that a
 * reference can name something that comes later in the document. Faults are collected with their
 * JSON pointers and the rest of the build goes on. Only after the fields are read do the callers
 * lift the lifecycle deferral and wake the result.
 */
#include "engine/scene/SceneData.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonText.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace engine {

namespace {
// Defaults set by SetAssetHooks: the resolver serves builds that bring none of their own, and the
// namer serves writers without an assetName.
FieldReader::AssetResolver g_resolver;
std::function<bool(const Object*, std::string&, std::string&)> g_namer;

// Walks the object tree of a document with a stack of its own rather than the C stack, so that no document
// can overflow it. Each object's path is a node pointing at its parent's, and a path is written out only for
// a message, so an object costs the same at any depth.
struct Builder {
  // Held by reference: the pending fields point into its JSON, so the document must outlive the
  // builder and stay unmodified.
  const SceneDocument& doc;
  Scene* scene;
  FieldReader reader;
  BuildResult result;
  // Every object made, at any depth, so that the caller can end the lifecycle deferral of each one
  // once the fields are in.
  std::vector<GameObject*> created;
  struct PathNode {
    std::string name;
    int parent;         // -1 at the top
    std::string token;  // its JSON pointer from its parent's: "/children/2" ("/objects/0", "/root" at the top)
  };
  // Nodes refer to each other by index, since growth of the vector would break pointers.
  std::vector<PathNode> nodes;
  struct PendingFields {
    Component* component;
    const Json* fields;
    int node;
    size_t index;  // in the object's "components"
    std::string typeName;
  };
  // Filled while the trees are built and read by ReadFields once all of them exist.
  std::vector<PendingFields> fields;

  explicit Builder(const SceneDocument& d, Scene* s) : doc(d), scene(s) {}

  // pointer: the JSON pointer of the value at fault ("" for the whole document).
  void Error(const std::string& msg, std::string pointer = {}) {
    std::string full = doc.file + ": " + msg;
    Debug::LogError(full);
    // errors and errorPointers grow together, so entry i of one belongs to entry i of the other.
    result.errors.push_back(std::move(full));
    result.errorPointers.push_back(std::move(pointer));
  }

  std::string Pointer(int node) const {
    std::vector<const std::string*> parts;
    // Collects tokens from the node up to the top, then joins them in reverse: a node with token
    // "/children/2" under "/objects/0" gives "/objects/0/children/2".
    for (int n = node; n >= 0; n = nodes[static_cast<size_t>(n)].parent) parts.push_back(&nodes[static_cast<size_t>(n)].token);
    std::string out;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += **it;
    return out;
  }
  std::string Pointer(int node, const std::string& key) const { return Pointer(node) + "/" + PointerToken(key); }
  std::string ComponentPointer(int node, size_t index) const {
    return Pointer(node) + "/components/" + std::to_string(index);
  }
  static std::string PointerToken(const std::string& key) {
    std::string out;
    // JSON Pointer keeps "/" as its separator and "~" as its escape, so the key "a/b~c" becomes
    // "a~1b~0c".
    for (char c : key) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    return out;
  }

  std::string Path(int node) const {
    std::vector<const std::string*> parts;
    for (int n = node; n >= 0; n = nodes[static_cast<size_t>(n)].parent) parts.push_back(&nodes[static_cast<size_t>(n)].name);
    std::string out;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
      if (!out.empty()) out += '/';
      out += **it;
    }
    return out;
  }
  std::string Where(int node) const { return "object '" + Path(node) + "'"; }
  std::string ComponentWhere(int node, const std::string& typeName) const {
    return Where(node) + ": component '" + typeName + "'";
  }

  // Reads a field of an object's own entries through the same reader as component fields, so a value of
  // the wrong kind is reported the same way and skipped.
  template <class T>
  bool ReadOwn(const Json& o, const char* key, T& out, int node, const char* prefix = "") {
    // False means either an absent key, which is no error, or a bad value, which is reported here.
    // Callers apply out only on true, so the object keeps its default in both cases.
    auto it = o.find(key);
    if (it == o.end()) return false;
    // A reader of its own keeps these messages out of the shared reader's error and pending
    // references.
    FieldReader tmp;
    if (FieldTraits<T>::Read(*it, out, tmp)) return true;
    Error(Where(node) + ": field '" + prefix + key + "': " + tmp.error,
          Pointer(node) + (*prefix ? "/transform/" : "/") + key);
    return false;
  }

  // Builds the tree of one top-level object; null when it is not an object.
  // token: the top object's JSON pointer ("/root", "/objects/3").
  GameObject* BuildTree(const Json& top, GameObject* topParent, std::string token) {
    struct Item {
      const Json* json;
      GameObject* parent;
      int parentNode;
      std::string token;
    };
    std::vector<Item> stack;
    stack.push_back({&top, topParent, -1, std::move(token)});
    GameObject* root = nullptr;
    while (!stack.empty()) {
      Item item = std::move(stack.back());
      stack.pop_back();
      GameObject* go = BuildOne(*item.json, item.parent, item.parentNode, std::move(item.token), stack);
      // Only the top item has a parentNode below 0, so children popped later don't replace root.
      if (item.parentNode < 0) root = go;
    }
    return root;
  }

  template <class Stack>
  GameObject* BuildOne(const Json& o, GameObject* parent, int parentNode, std::string token, Stack& stack) {
    // A bad child is reported and skipped with all it holds; its siblings are still on the stack
    // and get built.
    if (!o.is_object()) {
      Error("object at " + (parentNode < 0 ? std::string("the top") : "'" + Path(parentNode) + "'") +
                " is not a JSON object",
            (parentNode < 0 ? std::string() : Pointer(parentNode)) + token);
      return nullptr;
    }
    std::string name = "GameObject";
    auto nameIt = o.find("name");
    if (nameIt != o.end() && nameIt->is_string()) name = nameIt->get<std::string>();
    // The node is added before the name is checked, so that the message can already give the
    // object's path, with the default name in it.
    int node = static_cast<int>(nodes.size());
    nodes.push_back({name, parentNode, std::move(token)});
    if (nameIt != o.end() && !nameIt->is_string())
      Error(Where(node) + ": field 'name': expected a string, got " + std::string(nameIt->type_name()),
            Pointer(node, "name"));
    GameObject* go = GameObject::CreateIn(scene, name, true);
    created.push_back(go);
    // With false the local transform is not adjusted to hold a world pose; the file's values are
    // local and are set below.
    if (parent) go->transform()->SetParent(parent->transform(), false);
    if (auto it = o.find("id"); it != o.end()) {
      if (it->is_number_integer())
        reader.Define(it->get<long long>(), go);
      else
        Error(Where(node) + ": field 'id': expected an integer", Pointer(node, "id"));
    }
    bool active = true;
    if (ReadOwn(o, "active", active, node)) go->SetActive(active);
    if (auto it = o.find("layer"); it != o.end()) {
      // The range is checked as a 64-bit value before narrowing to int: 4294967296 would otherwise
      // turn into layer 0.
      if (it->is_number_integer() && it->get<long long>() >= 0 && it->get<long long>() <= 31)
        go->set_layer(it->get<int>());
      else
        Error(Where(node) + ": field 'layer': expected an integer from 0 to 31", Pointer(node, "layer"));
    }
    std::string tag;
    if (ReadOwn(o, "tag", tag, node)) go->set_tag(tag);
    if (auto it = o.find("transform"); it != o.end()) {
      const Json& t = *it;
      Transform* tr = go->transform();
      if (!t.is_object()) {
        Error(Where(node) + ": field 'transform': expected an object", Pointer(node, "transform"));
      } else {
        if (auto id = t.find("id"); id != t.end()) {
          if (id->is_number_integer())
            reader.Define(id->get<long long>(), tr);
          else
            Error(Where(node) + ": field 'transform.id': expected an integer", Pointer(node) + "/transform/id");
        }
        Vector3 v;
        // v serves both position and scale; that works because a value is used only when its own
        // read succeeded.
        if (ReadOwn(t, "position", v, node, "transform.")) tr->set_localPosition(v);
        if (ReadOwn(t, "scale", v, node, "transform.")) tr->set_localScale(v);
        Quaternion q;
        if (ReadOwn(t, "rotation", q, node, "transform.")) tr->set_localRotation(q);
      }
    }
    if (auto it = o.find("components"); it != o.end()) {
      if (!it->is_array()) {
        Error(Where(node) + ": field 'components': expected a list", Pointer(node, "components"));
      } else {
        for (size_t i = 0; i < it->size(); ++i) BuildComponent(go, (*it)[i], node, i);
      }
    }
    if (auto it = o.find("children"); it != o.end()) {
      if (!it->is_array()) {
        Error(Where(node) + ": field 'children': expected a list", Pointer(node, "children"));
      } else {
        // Last child first, so that the children are built (and parented) in sibling order.
        for (size_t i = it->size(); i-- > 0;) stack.push_back({&(*it)[i], go, node, "/children/" + std::to_string(i)});
      }
    }
    return go;
  }

  void BuildComponent(GameObject* go, const Json& c, int node, size_t index) {
    const std::string at = ComponentPointer(node, index);
    // For a value that is not an object, typeIt becomes end(), so the test below never looks
    // inside it and the message points at the component itself.
    auto typeIt = c.is_object() ? c.find("type") : c.end();
    if (!c.is_object() || typeIt == c.end() || !typeIt->is_string()) {
      Error(Where(node) + ": a component without a \"type\" name", typeIt == c.end() ? at : at + "/type");
      return;
    }
    std::string typeName = typeIt->get<std::string>();
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    // A registered type is not enough: it must be a component and have a factory to make one.
    if (!type || !type->isComponent || !type->factory) {
      Error(Where(node) + ": unknown component type '" + typeName + "'", at + "/type");
      return;
    }
    Component* comp = go->AddComponent(type);
    if (!comp) {
      Error(Where(node) + ": component '" + typeName + "' could not be added", at);
      return;
    }
    if (auto it = c.find("id"); it != c.end()) {
      if (it->is_number_integer())
        reader.Define(it->get<long long>(), comp);
      else
        Error(ComponentWhere(node, typeName) + ": field 'id': expected an integer", at + "/id");
    }
    // Applied to behaviours and colliders; for another component type the value is only checked. A
    // Renderer is neither, and its enabled state is one of its registered fields.
    if (auto it = c.find("enabled"); it != c.end()) {
      FieldReader tmp;
      bool enabled = true;
      if (!FieldTraits<bool>::Read(*it, enabled, tmp))
        Error(ComponentWhere(node, typeName) + ": field 'enabled': " + tmp.error, at + "/enabled");
      else if (auto* b = dynamic_cast<Behaviour*>(comp))
        b->set_enabled(enabled);
      else if (auto* col = dynamic_cast<Collider*>(comp))
        col->set_enabled(enabled);
    }
    if (auto it = c.find("fields"); it != c.end()) {
      if (!it->is_object())
        Error(ComponentWhere(node, typeName) + ": \"fields\" is not an object", at + "/fields");
      else
        fields.push_back({comp, &*it, node, index, std::move(typeName)});
    }
  }

  // Runs once, after every tree is built. It reads the values first and resolves references
  // afterwards, when all ids are known; an unknown or bad field is reported and the others are
  // still read.
  void ReadFields() {
    // A deferred reference carries the index of its entry here; its message is written only if it fails.
    std::vector<std::pair<const PendingFields*, std::string>> contexts;
    // The contexts keep pointers to these entries, so nothing may be added to fields from here on.
    for (auto& p : fields) {
      const TypeInfo* type = p.component->GetType();
      for (auto& [key, value] : p.fields->items()) {
        const FieldInfo* f = type ? type->FindField(key) : nullptr;
        if (!f) {
          Error(ComponentWhere(p.node, p.typeName) + ": field '" + key + "': no such field", FieldPointer(p, key));
          continue;
        }
        // The tag is the index that the next context gets: the first field read has tag 0, the
        // second tag 1. It must be set before the read, which may defer a reference under it.
        reader.contextTag = static_cast<long long>(contexts.size());
        contexts.emplace_back(&p, key);
        // The reader is shared by all fields, so an old message would otherwise be reported for
        // this one.
        reader.error.clear();
        bool ok = false;
        try {
          ok = f->read(*p.component, value, reader);
        } catch (const std::exception& e) {
          reader.error = e.what();
        }
        if (!ok)
          Error(ComponentWhere(p.node, p.typeName) + ": field '" + key +
                    "': " + (reader.error.empty() ? std::string("bad value") : reader.error),
                FieldPointer(p, key));
      }
    }
    reader.contextTag = -1;
    // Resolve gives one message for each failed reference, in the order they were read; the tag of each
    // failure gives its place.
    std::vector<long long> failedTags;
    auto messages = reader.Resolve([&](long long tag) {
      // The callback runs for a failed reference, so the tags noted here line up with the messages
      // and give each its pointer.
      failedTags.push_back(tag);
      auto& [p, key] = contexts[static_cast<size_t>(tag)];
      return ComponentWhere(p->node, p->typeName) + ": field '" + key + "': ";
    });
    for (size_t i = 0; i < messages.size(); ++i) {
      std::string pointer;
      // Should there be more messages than tags, the extra ones are reported with an empty
      // pointer.
      if (i < failedTags.size()) {
        auto& [p, key] = contexts[static_cast<size_t>(failedTags[i])];
        pointer = FieldPointer(*p, key);
      }
      Error(messages[i], std::move(pointer));
    }
  }

  std::string FieldPointer(const PendingFields& p, const std::string& key) const {
    return ComponentPointer(p.node, p.index) + "/fields/" + PointerToken(key);
  }
};

// The depth of the deepest object of a tree, counting the top object as 1; stops early past limit.
int ObjectDepth(const Json& top, int limit) {
  // An explicit stack, because this runs on documents whose depth is not yet known to be within
  // the limit.
  std::vector<std::pair<const Json*, int>> stack{{&top, 1}};
  int deepest = 0;
  while (!stack.empty()) {
    auto [o, depth] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, depth);
    // With a limit of 3 it returns 4 at the first object found on level 4, without walking the
    // rest.
    if (deepest > limit) return deepest;
    // A child that is not an object has been counted in the depth by now, but has no children to
    // look into.
    if (!o->is_object()) continue;
    auto kids = o->find("children");
    if (kids == o->end() || !kids->is_array()) continue;
    for (const Json& k : *kids) stack.push_back({&k, depth + 1});
  }
  return deepest;
}
}  // namespace

void SetAssetHooks(FieldReader::AssetResolver resolver,
                   std::function<bool(const Object*, std::string&, std::string&)> namer) {
  g_resolver = std::move(resolver);
  g_namer = std::move(namer);
}
const FieldReader::AssetResolver& DefaultAssetResolver() { return g_resolver; }

bool ParseSceneDocument(const std::string& text, const std::string& file, SceneDocument& out, std::string& error) {
  // Set before parsing, so out carries the file name even when this returns false.
  out.file = file;
  JsonTextError e;
  if (!ParseJsonText(text, out.json, &e)) {
    error = file + ": does not parse: " + e.Text();
    return false;
  }
  if (!out.json.is_object()) {
    error = file + ": is not a JSON object";
    return false;
  }
  // A name that is missing or not a string is no error: out.name stays as the caller had it.
  if (auto it = out.json.find("name"); it != out.json.end() && it->is_string()) out.name = it->get<std::string>();
  return true;
}

// Builds what the document lists and returns the roots with the errors met. A result may hold
// both: faulty parts are left out, except that a tree nested too deep stops everything before an
// object is made.
BuildResult BuildObjects(const SceneDocument& doc, Scene* scene, GameObject* parent, bool wake,
                         FieldReader::AssetResolver assets) {
  Builder b(doc, scene);
  // Without a resolver from the caller the one installed by SetAssetHooks is used. It has to be in
  // place before any field is read.
  b.reader.assets = assets ? std::move(assets) : g_resolver;
  const Json& j = doc.json;
  std::vector<std::pair<const Json*, std::string>> tops;  // with their JSON pointers
  // "objects" comes first: when it is present, even with a wrong type, "root" is not looked at.
  if (auto objects = j.find("objects"); objects != j.end()) {
    if (!objects->is_array())
      b.Error("\"objects\" is not a list", "/objects");
    else
      for (size_t i = 0; i < objects->size(); ++i) tops.emplace_back(&(*objects)[i], "/objects/" + std::to_string(i));
  } else if (auto root = j.find("root"); root != j.end()) {
    tops.emplace_back(&*root, "/root");
  } else {
    b.Error("neither \"objects\" nor \"root\"");
  }
  // The engine walks object trees recursively (waking, destroying, copying), so a deeper tree is refused
  // whole, before any of it is built.
  for (auto& [top, token] : tops)
    if (ObjectDepth(*top, kMaxObjectDepth) > kMaxObjectDepth) {
      b.Error("objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels; the file is refused", token);
      return b.result;
    }
  for (auto& [top, token] : tops)
    if (GameObject* go = b.BuildTree(*top, parent, token)) b.result.roots.push_back(go);
  // After the last tree, so that fields may refer across trees.
  b.ReadFields();
  // Must follow the field reads and precede the waking, so that lifecycle code finds its fields
  // filled in.
  for (GameObject* go : b.created) go->SetLifecycleDeferred(false);
  if (wake && Engine::Current())
    for (GameObject* go : b.result.roots)
      if (go->IsAlive() && go->activeInHierarchy()) Engine::Get().Awaken(go);
  return b.result;
}

namespace {
// Writes the layout that BuildOne reads, leaving out values equal to the defaults: active, layer
// 0, the tag "Untagged", and empty lists. It recurses into the children.
void WriteObject(const GameObject* go, const std::unordered_map<const Object*, long long>& ids, FieldWriter& w,
                 Json& out) {
  out = Json::object();
  // at() throws for an object without a number, so NumberTree must have covered the whole tree
  // first.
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
    // The transform has its own entry above and would otherwise be created a second time as a
    // component.
    if (c.get() == t || !c->IsAlive()) continue;
    const TypeInfo* type = c->GetType();
    if (!type) {
      Debug::LogError("Instantiate: component of an unregistered type on '" + go->name() + "' is not copied");
      continue;
    }
    Json cj = Json::object();
    cj["id"] = ids.at(c.get());
    cj["type"] = type->name;
    // Only a disabled behaviour is marked, as BuildComponent leaves a component's state alone when
    // the key is absent.
    if (auto* b = dynamic_cast<const Behaviour*>(c.get()); b && !b->enabled()) cj["enabled"] = false;
    Json fields = Json::object();
    for (const FieldInfo* f : type->AllFields()) {
      Json v;
      // The writer turns references into ids through its localId, which SerializeTree sets up.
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

// Numbers an object, its components, then its children: an object with a Transform and one more
// component gets 1, 2 and 3, and its first child 4. Dead components and children get numbers too,
// though WriteObject skips them, so ids in the document may have gaps.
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
  // The previous callback is taken out before localId is replaced, so the new one can fall back on
  // it without calling itself.
  auto outer = w.localId;
  w.localId = [&ids, outer](const Object* o, long long& id) {
    auto it = ids.find(o);
    // Objects within the tree win: the outer callback is asked only about those outside it, which
    // keeps references inside a copy pointing into the copy.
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

// Copies a live object by writing its tree to JSON and building that again. The copy is built
// without a parent, then named, placed, freed from its lifecycle deferral and woken, in that
// order; waking happens only with an engine running and the copy active in its hierarchy.
GameObject* InstantiateTree(const GameObject* original, GameObject* parent, bool worldPositionStays) {
  if (!original || !original->IsAlive()) {
    Debug::LogError("The Object you want to instantiate is null.");
    return nullptr;
  }
  // References that leave the copied tree keep pointing at the same objects: they travel as negative ids.
  std::vector<Object*> externals;
  FieldWriter w;
  w.localId = [&externals](const Object* o, long long& id) {
    // Other kinds of object, such as materials, are turned down here and left to the asset namer.
    if (!dynamic_cast<const GameObject*>(o) && !dynamic_cast<const Component*>(o)) return false;
    externals.push_back(const_cast<Object*>(o));
    // Negative ids can't collide with the tree's own, which start at 1. The first external gets
    // -1, the second -2; an object referred to twice is simply listed twice.
    id = -static_cast<long long>(externals.size());
    return true;
  };
  SceneDocument doc;
  doc.file = "Instantiate(" + original->name() + ")";
  doc.json = SerializeTree(original, &w);

  Scene* scene = parent ? parent->scene() : original->scene();
  // A copy doesn't follow its original into the don't-destroy scene or a scene that isn't loaded;
  // it goes to the active scene, and a new one is made if there is none.
  if (!scene || scene == SceneManager::DontDestroyOnLoadScene() || !scene->isLoaded())
    scene = SceneManager::GetActiveScene();
  if (!scene && Engine::Current()) scene = Engine::Get().scenes().CreateScene("Untitled");

  Builder b(doc, scene);
  b.reader.assets = g_resolver;
  // Mirrors the numbering above: externals[0] is defined as -1. This must come before ReadFields,
  // which resolves the references.
  for (size_t i = 0; i < externals.size(); ++i) b.reader.Define(-static_cast<long long>(i + 1), externals[i]);
  GameObject* copy = b.BuildTree(doc.json["root"], nullptr, "/root");
  b.ReadFields();
  if (!copy) return nullptr;
  // The root is renamed after the build, and its components are given the same name; objects below
  // it keep theirs.
  copy->Object::set_name(original->name() + "(Clone)");
  for (auto& c : copy->components()) c->Object::set_name(copy->name());
  const Transform* ot = original->transform();
  Transform* ct = copy->transform();
  if (parent) {
    // With false the copy keeps its local pose, now relative to the new parent. When
    // worldPositionStays is set, the original's world position and rotation are put back over it;
    // the scale stays the local one.
    ct->SetParent(parent->transform(), false);
    if (worldPositionStays) {
      ct->set_position(ot->position());
      ct->set_rotation(ot->rotation());
    }
  } else {
    // The copied pose is local to the original's parent, which the copy lacks. An original at
    // local x 1 under a parent moved to x 10, unrotated and unscaled, is copied to x 11.
    ct->set_position(ot->position());
    ct->set_rotation(ot->rotation());
  }
  // Every object of the copy, not just its root, has to leave the deferred state before the root
  // is woken.
  for (GameObject* go : b.created) go->SetLifecycleDeferred(false);
  if (Engine::Current() && copy->activeInHierarchy()) Engine::Get().Awaken(copy);
  return copy;
}

GameObject* Instantiate(const GameObject* original) { return InstantiateTree(original, nullptr, false); }
GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
  // A null parent is allowed and gives a copy at the top of its scene, where worldPositionStays
  // has no effect.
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
