/*
 * Carries out the scripts' calls on scene objects as static functions whose only shared state is a
 * table of resolved component types. Operations by id pass through ComponentType, which checks the
 * id and looks its name up in the type registry, and then search or extend the object with the
 * type found. Two gates guard object arguments: Alive, where a missing object makes the call do
 * nothing or give an empty answer, and Need, where it throws. Functions that place an object
 * parent it first and set its local pose afterwards, because re-parenting with the world placement
 * kept rewrites the local values.
 */
#include "script/GameObjectFunction.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "assets/GameObjectPool.h"
#include "core/DataHolder.h"
#include "engine/core/Debug.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneData.h"

namespace DorvFramework {

namespace {

using engine::Component;
using engine::GameObject;
using engine::Transform;
using engine::TypeInfo;
using engine::Vector3;

// Rows by id. Types of the engine and of the screen UI toolkit go by their class names, the program's own
// by their full names.
constexpr std::array<const char*, GameObjectFunction::kComponentTypeCount> kComponentTypeNames = {
    "UIPanel",                                // 0
    "UISprite",                               // 1
    "UILabel",                                // 2
    "UIGrid",                                 // 3
    "UIInput",                                // 4
    "UITexture",                              // 5
    "UIScrollView",                           // 6
    "UIToggle",                               // 7
    "UILocalize",                             // 8
    "Velk.WrapGrid",                          // 9
    "Velk.LuaViewBehaviour",                  // 10
    "Velk.LuaUIEventFuncs",                   // 11
    "BoxCollider",                            // 12
    "UICenterOnChild",                        // 13
    "SpringPanel",                            // 14
    "UIDragScrollView",                       // 15
    "TweenAlpha",                             // 16
    "TweenPosition",                          // 17
    "UISlider",                               // 18
    "NavMeshAgent",                           // 19
    "Animator",                               // 20
    "RoleCombine",                            // 21
    "DorvFramework.DataHolder",               // 22
    "ActorObject",                            // 23
    "UIFollowTarget",                         // 24
    "DorvFramework.MaterialProperty",         // 25
    "SkinnedMeshRenderer",                    // 26
    "MeshRenderer",                           // 27
    "Velk.UIEffectTool",                      // 28
    "Velk.IconRender",                        // 29
    "Renderer",                               // 30
    "DorvFramework.TransformByTarget",        // 31
    "TweenRotation",                          // 32
    "Velk.RenderTextureCreator",              // 33
    "UITable",                                // 34
    "TweenScale",                             // 35
    "Velk.SpriteAnimTool",                    // 36
    "UIEffectPanel",                          // 37
    "Kestra.EffectControl",                   // 38
    "UIEmotionLabel",                         // 39
    "Velk.WidgetsClean",                      // 40
    "Velk.CutsceneHandle",                    // 41
    "Cutscene",                               // 42
    "Velk.UIDownUpView",                      // 43
    "UIWidget",                               // 44
    "Velk.CurverMove",                        // 45
    "Kestra.AudioRecorder",                   // 46
    "Kestra.UINameBind",                      // 47
    "Velk.SelectImage",                       // 48
    "Skybox",                                 // 49
    "Camera",                                 // 50
    "DorvFramework.TransformLocker",          // 51
    "Velk.EffectAttacher",                    // 52
    "Velk.CameraMove",                        // 53
    "Velk.TerrainNavData",                    // 54
    "Pellux.RendererMaterialPropertyBlock",   // 55
    "Pellux.MeshUIWidget",                    // 56
    "Pellux.MeshUISprite",                    // 57
    "Pellux.MeshUILabel",                     // 58
    "Velk.TimelineHandle",                    // 59
    "Velk.CameraManager",                     // 60
    "DorvFramework.FlyCoin",                  // 61
    "Velk.EffectLevelFilter",                 // 62
    "Velk.AuditAtlasChange",                  // 63
};

// Must stay the index of "UIPanel" in the table above, since GetPanelInParent resolves its type
// through this row.
constexpr int kPanelRow = 0;

// Resolved rows; a row still null is looked up again at its next use, since libraries may register later.
std::array<const TypeInfo*, GameObjectFunction::kComponentTypeCount>& Resolved() {
  // Static, so all callers share the rows; the braces start them at null, which ComponentType
  // reads as not resolved yet.
  static std::array<const TypeInfo*, GameObjectFunction::kComponentTypeCount> rows{};
  return rows;
}

// Tests the full 64-bit value before narrowing it: 4294967296 would become 0 as an int and pick
// the first row. Once this has returned, the tables can be indexed by the id.
int CheckId(int64_t id) {
  if (id < 0 || id >= GameObjectFunction::kComponentTypeCount)
    throw std::out_of_range("component type id " + std::to_string(id) + " is outside 0 to 63");
  return static_cast<int>(id);
}

// A pointer can outlast the object's destruction in the engine, so a null test alone is not
// enough.
bool Alive(const engine::Object* o) { return o && o->IsAlive(); }

// The raising operations' check of their object.
GameObject* Need(GameObject* obj, const char* what) {
  // The label opens the message, as in "parent is nil or destroyed". Returning the object lets a
  // caller check and use it in one expression, as Reset does.
  if (!Alive(obj)) throw engine::NullReferenceError(std::string(what) + " is nil or destroyed");
  return obj;
}

// These are local values, so under a parent the object lands on the parent's origin with the
// parent's turn and scale.
void ResetPose(Transform* t) {
  t->set_localPosition({0, 0, 0});
  t->set_localRotation(engine::math::Identity());
  t->set_localScale({1, 1, 1});
}

GameObject* NamedCopy(GameObject* obj, GameObject* parent) {
  GameObject* copy = parent ? engine::Instantiate(obj, parent->transform(), false) : engine::Instantiate(obj);
  if (copy) copy->set_name(obj->name());
  return copy;
}

// Components of a derived type match too, so asking for a base type also finds its subclasses. A
// destroyed component, or one without type information, matches nothing.
bool IsOfType(const Component& c, const TypeInfo* type) {
  const TypeInfo* t = c.GetType();
  return c.IsAlive() && t && t->IsSubclassOf(type);
}

// The components of type in obj and its descendants (inactive ones too when asked), in tree order.
std::vector<Component*> ComponentsInChildren(GameObject* obj, const TypeInfo* type, bool includeInactive) {
  std::vector<Component*> out;
  // An unresolved type gives an empty list, the same answer as a type that no object in the tree
  // has.
  if (!type) return out;
  obj->VisitTree(includeInactive, [&](const GameObject& go) {
    for (auto& c : go.components())
      if (IsOfType(*c, type)) out.push_back(c.get());
    // Returning true keeps the walk going. An object with two matching components adds two
    // entries.
    return true;
  });
  return out;
}

Component* FirstInChildren(GameObject* obj, const TypeInfo* type) {
  Component* found = nullptr;
  if (!type) return nullptr;
  // The callback returns false at the first hit, which ends the walk. Inactive objects are left
  // out.
  obj->VisitTree(false, [&](const GameObject& go) {
    found = go.GetComponent(type);
    return found == nullptr;
  });
  return found;
}

// The object itself takes the layer even when inactive, but an inactive child ends the descent:
// active objects below that child keep their old layer.
void SetLayerBelow(GameObject* obj, int layer) {
  obj->set_layer(layer);
  for (auto& child : obj->transform()->childObjects())
    if (child->activeSelf()) SetLayerBelow(child.get(), layer);
}

// The integer "depth" field of a component, read through its type's serialised fields; 0 without one.
int DepthOf(const Component& c, const TypeInfo& type) {
  const engine::FieldInfo* f = type.FindField("depth");
  if (!f || !f->write) return 0;
  nlohmann::json out;
  engine::FieldWriter writer;
  // The component's C++ type is not known here, so the value goes through JSON and is read back
  // from there. A depth of 7 comes back as 7, while a fractional 2.5 is not an integer and counts
  // as 0.
  f->write(c, out, writer);
  return out.is_number_integer() ? out.get<int>() : 0;
}

}  // namespace

const char* GameObjectFunction::ComponentTypeName(int64_t id) { return kComponentTypeNames[CheckId(id)]; }

const TypeInfo* GameObjectFunction::ComponentType(int64_t id) {
  // A reference into the shared table, so the assignment below stores the result for later calls.
  // CheckId runs first, which makes the plain indexing by id further down valid.
  const TypeInfo*& row = Resolved()[CheckId(id)];
  if (!row) {
    const TypeInfo* t = engine::TypeRegistry::Get().Find(kComponentTypeNames[id]);
    // A registered type that is not a component leaves the row null, just as an unknown name does.
    if (t && t->isComponent) row = t;
  }
  return row;
}

GameObject* GameObjectFunction::New() { return GameObject::Create(); }

GameObject* GameObjectFunction::NewWithNameParent(const std::string& name, GameObject* parent) {
  GameObject* go = GameObject::Create(name);
  // With a missing parent the new object is still returned, neither parented nor reset.
  if (Alive(parent)) {
    go->transform()->SetParent(parent->transform(), true);
    ResetPose(go->transform());
  }
  return go;
}

GameObject* GameObjectFunction::Instantiate(GameObject* obj) { return Alive(obj) ? NamedCopy(obj, nullptr) : nullptr; }

GameObject* GameObjectFunction::InstantiateByParent(GameObject* obj, GameObject* parent) {
  // Checked before obj, so a missing parent raises even when obj is missing too; a missing obj
  // alone gives null.
  Need(parent, "parent");
  if (!Alive(obj)) return nullptr;
  GameObject* copy = NamedCopy(obj, parent);
  if (copy) ResetPose(copy->transform());
  return copy;
}

GameObject* GameObjectFunction::InstantiateByBrother(GameObject* obj, GameObject* brother) {
  // Both checks come before the copy is made, so a raise leaves no stray copy in the scene.
  Need(obj, "obj");
  Need(brother, "brother");
  GameObject* copy = NamedCopy(obj, nullptr);
  if (!copy) return nullptr;
  Transform* bt = brother->transform();
  Transform* ct = copy->transform();
  // The local pose must follow the parenting: brother's values are relative to its parent, and
  // this call would alter any set earlier. With brother at local (1, 0, 0), the copy ends at (1,
  // 0, 0) under the same parent, on top of it.
  ct->SetParent(bt->parent(), true);
  ct->set_localPosition(bt->localPosition());
  ct->set_localRotation(bt->localRotation());
  ct->set_localScale(bt->localScale());
  return copy;
}

void GameObjectFunction::Reset(GameObject* obj) { ResetPose(Need(obj, "obj")->transform()); }

// The empty string for a missing object looks the same as the name of an object that has an empty
// one.
std::string GameObjectFunction::GetName(GameObject* obj) { return Alive(obj) ? obj->name() : std::string(); }

void GameObjectFunction::SetName(GameObject* obj, const std::string& name) {
  if (Alive(obj)) obj->set_name(name);
}

GameObject* GameObjectFunction::Find(GameObject* obj, const std::string& path) {
  if (!Alive(obj)) return nullptr;
  Transform* t = obj->transform()->Find(path);
  return t ? t->gameObject() : nullptr;
}

void GameObjectFunction::SetParent(GameObject* obj, GameObject* parent) {
  if (!Alive(obj)) return;
  obj->transform()->SetParent(engine::LiveTransformOf(parent), true);
}

void GameObjectFunction::SetBrother(GameObject* obj, GameObject* brother) {
  Need(obj, "obj");
  Need(brother, "brother");
  // Unlike InstantiateByBrother, this does not take brother's pose: obj stays where it stands in
  // the world.
  obj->transform()->SetParent(brother->transform()->parent(), true);
}

void GameObjectFunction::ChangeLayer(GameObject* obj, GameObject* parent) {
  Need(obj, "obj");
  Need(parent, "parent");
  // The parent argument lends only its layer; obj is not moved under it. The reset that follows
  // touches obj alone, so its descendants move along with it but keep their local poses.
  SetLayerBelow(obj, parent->layer());
  ResetPose(obj->transform());
}

void GameObjectFunction::Destroy(GameObject* obj) {
  if (Alive(obj)) engine::Object::Destroy(obj);
}

void GameObjectFunction::DetachChildren(GameObject* obj) {
  if (Alive(obj)) obj->transform()->DetachChildren();
}

void GameObjectFunction::CleanChildren(GameObject* obj) {
  if (!Alive(obj)) return;
  // A copy of the list: a destroy outside a frame may take effect at once.
  std::vector<GameObject*> children;
  for (auto& child : obj->transform()->childObjects()) children.push_back(child.get());
  for (GameObject* child : children) engine::Object::Destroy(child);
}

int GameObjectFunction::GetChildCount(GameObject* obj) { return Alive(obj) ? obj->transform()->childCount() : 0; }

GameObject* GameObjectFunction::GetChild(GameObject* obj, int index) {
  Transform* t = Need(obj, "obj")->transform();
  // With three children the valid indexes are 0 to 2; with none, any index raises.
  if (index < 0 || index >= t->childCount())
    throw std::out_of_range("child index " + std::to_string(index) + " is outside the " +
                            std::to_string(t->childCount()) + " children of '" + obj->name() + "'");
  return t->GetChild(index)->gameObject();
}

void GameObjectFunction::SetLocalPosition(GameObject* obj, Vector3 v) {
  if (Alive(obj)) obj->transform()->set_localPosition(v);
}
void GameObjectFunction::SetPosition(GameObject* obj, Vector3 v) {
  if (Alive(obj)) obj->transform()->set_position(v);
}
void GameObjectFunction::SetLocalScale(GameObject* obj, Vector3 v) {
  if (Alive(obj)) obj->transform()->set_localScale(v);
}
void GameObjectFunction::SetLocalEulerAngles(GameObject* obj, Vector3 v) {
  if (Alive(obj)) obj->transform()->set_localEulerAngles(v);
}
void GameObjectFunction::SetLocalRotation(GameObject* obj, Vector3 euler) {
  // The angles become a quaternion here, while SetLocalEulerAngles hands them to the transform as
  // they are.
  if (Alive(obj)) obj->transform()->set_localRotation(engine::math::Euler(euler));
}
void GameObjectFunction::SetForward(GameObject* obj, Vector3 v) {
  if (Alive(obj)) obj->transform()->set_forward(v);
}
void GameObjectFunction::SetUp(GameObject* obj, Vector3 v) {
  // The turn that takes the world up onto v; a zero vector leaves the rotation as it is.
  if (!Alive(obj) || glm::length(v) < engine::math::kEpsilon) return;
  // The rotation is replaced, not added to, so an earlier heading is lost. glm::rotation needs
  // unit vectors, hence the normalize: five times the world up becomes the up vector itself and
  // gives no turn.
  obj->transform()->set_rotation(glm::rotation(engine::math::Up(), glm::normalize(v)));
}

// The getters from here to GetPosition give zero for a missing object, so a zero position may mean
// an object at the origin or no object at all.
Vector3 GameObjectFunction::GetLocalScale(GameObject* obj) { return Alive(obj) ? obj->transform()->localScale() : Vector3(0); }
Vector3 GameObjectFunction::GetLocalEulerAngles(GameObject* obj) {
  return Alive(obj) ? obj->transform()->localEulerAngles() : Vector3(0);
}
Vector3 GameObjectFunction::GetEulerAngles(GameObject* obj) { return Alive(obj) ? obj->transform()->eulerAngles() : Vector3(0); }
Vector3 GameObjectFunction::GetForward(GameObject* obj) { return Alive(obj) ? obj->transform()->forward() : Vector3(0); }
Vector3 GameObjectFunction::GetUp(GameObject* obj) { return Alive(obj) ? obj->transform()->up() : Vector3(0); }
Vector3 GameObjectFunction::GetLocalPosition(GameObject* obj) {
  return Alive(obj) ? obj->transform()->localPosition() : Vector3(0);
}
Vector3 GameObjectFunction::GetPosition(GameObject* obj) { return Alive(obj) ? obj->transform()->position() : Vector3(0); }

Vector3 GameObjectFunction::TransformPoint(GameObject* obj, Vector3 v) {
  return Need(obj, "obj")->transform()->TransformPoint(v);
}
Vector3 GameObjectFunction::InverseTransformPoint(GameObject* obj, Vector3 v) {
  return Need(obj, "obj")->transform()->InverseTransformPoint(v);
}
Vector3 GameObjectFunction::TransformDirection(GameObject* obj, Vector3 v) {
  return Need(obj, "obj")->transform()->TransformDirection(v);
}
Vector3 GameObjectFunction::InverseTransformDirection(GameObject* obj, Vector3 v) {
  return Need(obj, "obj")->transform()->InverseTransformDirection(v);
}

Component* GameObjectFunction::AddComponnent(GameObject* obj, int64_t id) {
  // Resolved before the object check, so a bad id is the error reported even when obj is missing
  // as well.
  const TypeInfo* type = ComponentType(id);
  Need(obj, "obj");
  // A row whose type is not registered yet gets the engine's report of an unknown type.
  return type ? obj->AddComponent(type) : obj->AddComponent(std::string(kComponentTypeNames[id]));
}

Component* GameObjectFunction::AddComponnentByType(GameObject* obj, const TypeInfo* type) {
  return Alive(obj) ? obj->AddComponent(type) : nullptr;
}

Component* GameObjectFunction::TryGetComponent(GameObject* obj, int64_t id) {
  // This lookup comes before the Alive test, so an id outside the table raises even in the Try
  // form. A type not registered yet gives null.
  const TypeInfo* type = ComponentType(id);
  return Alive(obj) && type ? obj->GetComponent(type) : nullptr;
}

Component* GameObjectFunction::GetComponent(GameObject* obj, int64_t id) {
  const TypeInfo* type = ComponentType(id);
  Need(obj, "obj");
  // An unregistered type and an object without the component end alike, in one log line and a null
  // result; a bad id or a missing object has thrown by now.
  Component* c = type ? obj->GetComponent(type) : nullptr;
  if (!c)
    ToLuaAccelerator::LogError(std::string("GameObjectToLua::GetComponent error!there are no com Type=") +
                               kComponentTypeNames[id] + " in obj=" + obj->name());
  return c;
}

Component* GameObjectFunction::TryGetComponentByName(GameObject* obj, const std::string& typeName) {
  return Alive(obj) ? obj->GetComponent(typeName) : nullptr;
}

Component* GameObjectFunction::GetComponentByName(GameObject* obj, const std::string& typeName) {
  // A missing object comes back from the Try form as null, so it is logged like a missing
  // component and does not throw.
  Component* c = TryGetComponentByName(obj, typeName);
  if (!c) ToLuaAccelerator::LogError("GameObjectToLua::GetComponentByName error!");
  return c;
}

Component* GameObjectFunction::GetAndAddComponent(GameObject* obj, int64_t id) {
  // The result is not used: the call makes a bad id raise ahead of a missing object.
  ComponentType(id);
  Need(obj, "obj");
  // An existing component is returned, so repeated calls do not add a second one. An unregistered
  // type misses here and goes on to AddComponnent, which passes the name to the engine.
  if (Component* c = TryGetComponent(obj, id)) return c;
  return AddComponnent(obj, id);
}

GameObject* GameObjectFunction::FindChildByComponent(GameObject* obj, int64_t id) {
  const TypeInfo* type = ComponentType(id);
  // An unresolved type finds nothing and gives null, but a missing obj still raises, since Need
  // runs before the search.
  Component* c = FirstInChildren(Need(obj, "obj"), type);
  return c ? c->gameObject() : nullptr;
}

std::optional<std::vector<Component*>> GameObjectFunction::GetComponentInChildren(GameObject* obj, int64_t id,
                                                                                   int includeInactive) {
  const TypeInfo* type = ComponentType(id);
  std::vector<Component*> found = ComponentsInChildren(Need(obj, "obj"), type, includeInactive != 0);
  // Callers must test the optional before reading it; a list that is present holds at least one
  // component.
  if (found.empty()) return std::nullopt;
  return found;
}

std::optional<std::vector<GameObject*>> GameObjectFunction::FindChildsByComponent(GameObject* obj, int64_t id,
                                                                                   int includeInactive) {
  auto components = GetComponentInChildren(obj, id, includeInactive);
  if (!components) return std::nullopt;
  std::vector<GameObject*> out;
  out.reserve(components->size());
  // There is one entry per component, so an object with two matching components appears twice.
  for (Component* c : *components) out.push_back(c->gameObject());
  return out;
}

engine::Vector2 GameObjectFunction::GetBoxSize(GameObject* obj) {
  if (!Alive(obj)) return {0, 0};
  auto* box = obj->GetComponentInChildren<engine::BoxCollider>();
  if (!box) return {0, 0};
  // The size is the collider's own; the object's scale is not applied here.
  return {box->size().x, box->size().y};
}

int GameObjectFunction::GetPanelInParent(GameObject* obj) { return MaxDepthInParent(obj, ComponentType(kPanelRow)); }

int GameObjectFunction::MaxDepthInParent(GameObject* obj, const TypeInfo* type) {
  Need(obj, "obj");
  // The floor of the result: panels at depths 3 and 7 give 7, while depths of 0 or below still
  // give 1.
  int depth = 1;
  if (!type) return depth;
  for (GameObject* go = obj; go; go = go->Parent()) {
    // Skips the object but goes on to its parent. An inactive ancestor makes the objects below it
    // inactive in the hierarchy too, so then only panels above that ancestor count.
    if (!go->activeInHierarchy()) continue;
    for (auto& c : go->components())
      if (IsOfType(*c, type)) depth = std::max(depth, DepthOf(*c, *c->GetType()));
  }
  return depth;
}

void GameObjectFunction::SetActive(GameObject* obj, int active) {
  if (Alive(obj)) obj->SetActive(active != 0);
}

// Reports the object's own flag, so an active object under an inactive parent still gives 1.
int GameObjectFunction::GetActive(GameObject* obj) { return Alive(obj) && obj->activeSelf() ? 1 : 0; }

void GameObjectFunction::SetGameObjectsActive(const std::optional<std::vector<GameObject*>>& objs, int active) {
  if (!objs) return;
  // Going through SetActive skips null or destroyed entries, and the rest of the list is still
  // handled.
  for (GameObject* go : *objs) SetActive(go, active);
}

GameObject* GameObjectFunction::GetGameObjectByComponent(Component* component) {
  return Alive(component) ? component->gameObject() : nullptr;
}

void GameObjectFunction::DontDestroyOnLoad(GameObject* obj) {
  if (!Alive(obj)) return;
  // The manager is looked up at each call, so an object passed while there is none goes to the
  // engine's list and is not handed over here later.
  if (Velk::ResidentObjectManager* resident = Velk::ResidentObjectManager::Singleton())
    resident->ResidentObject(obj);
  else
    // Without the manager the object still outlives scene loads, through the engine's own list.
    engine::Object::DontDestroyOnLoad(obj);
}

Vector3 GameObjectFunction::GetVector3LocalPosition() { return {1.2f, 1.5f, 2.6f}; }
Vector3 GameObjectFunction::GetInt3LocalPosition() { return GetVector3LocalPosition(); }

}  // namespace DorvFramework
