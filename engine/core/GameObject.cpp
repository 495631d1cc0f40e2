/*
 * Builds scene objects, tracks whether they are active, attaches their components and searches the
 * loaded scenes for them. Creation ends in CreateIn, which attaches the Transform first, because
 * parent links, activity and tree walks go through it, and then hands ownership to a scene. Attach
 * is the single point where a component joins its object and may be woken. Activity is computed by
 * walking up the parents on demand, so SetActive compares it before and after a change to decide
 * whether the engine must hear of it. The static lookups share one scene list and the pre-order
 * walk.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(std::string name) : Object(std::move(name)) {}

GameObject::~GameObject() {
  // Children (owned by the transform) go first, then the components in order.
  if (transform_) transform_->children_.clear();
  // The Transform is one of these components, so transform_ dangles from here on; the child list
  // had to be cleared first.
  components_.clear();
}

GameObject* GameObject::Create(const std::string& name) {
  // Stays null when no engine exists, which CreateIn answers with its holder scene.
  Scene* s = nullptr;
  if (Engine::Current()) {
    s = Engine::Get().sceneHost().ActiveScene();
    if (!s) s = Engine::Get().sceneHost().CreateScene("Untitled");
  }
  return CreateIn(s, name);
}

GameObject* GameObject::CreateIn(Scene* scene, const std::string& name, bool deferLifecycle) {
  std::unique_ptr<GameObject> go(new GameObject(name));
  // Must precede the Attach below, which would otherwise wake the Transform at once. Without
  // deferral that wake happens before the scene adopts the object, while scene_ is still null.
  go->lifecycleDeferred_ = deferLifecycle;
  go->Attach(std::make_unique<Transform>(), 0);
  GameObject* raw = go.get();
  if (scene) {
    scene->AdoptRoot(std::move(go));
  } else {
    // No engine: the caller owns nothing, so park it in a process-wide holder scene. The scene is never
    // destroyed: at exit its objects' components would reach registries (the renderers' list, say) that
    // were made after it and so are gone before it.
    static Scene* orphans = new Scene(0, "Orphans", "", -1);
    orphans->AdoptRoot(std::move(go));
  }
  return raw;
}

Scene* GameObject::scene() const {
  const GameObject* g = this;
  while (g->Parent()) g = g->Parent();
  return g->scene_;
}

GameObject* GameObject::Parent() const {
  return transform_ && transform_->parent_ ? transform_->parent_->gameObject() : nullptr;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* g = this; g; g = g->Parent())
    if (!g->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value || destroying_) return;
  bool was = activeInHierarchy();
  activeSelf_ = value;
  bool now = activeInHierarchy();
  Engine* e = Engine::Current();
  // A child under an inactive parent flips its own flag but is inactive both before and after, so
  // no callbacks run; they follow once the parent is activated.
  if (!e || lifecycleDeferred_ || was == now) return;
  if (now)
    e->OnBecameActive(this);
  else
    e->OnBecameInactive(this);
}

void GameObject::set_layer(int layer) {
  if (layer < 0 || layer > 31) {
    Debug::LogError("A game object can only be in one layer. The layer needs to be in the range [0...31]");
    return;
  }
  layer_ = layer;
}

void GameObject::set_name(std::string n) {
  // The qualified call sets the stored name directly, bypassing any override. Each component gets
  // a copy, so n can be moved only afterwards.
  for (auto& c : components_) c->Object::set_name(n);
  Object::set_name(std::move(n));
}

Component* GameObject::Attach(std::unique_ptr<Component> c, uint32_t mask) {
  c->gameObject_ = this;
  c->callbackMask_ = mask;
  c->Object::set_name(name());
  Component* raw = c.get();
  if (auto* t = dynamic_cast<Transform*>(raw)) transform_ = t;
  // Owner, mask, name and list entry are all in place before the wake below, so a callback can
  // already find the new component through its object. The raw pointer survives vector growth
  // because the component lives on the heap.
  components_.push_back(std::move(c));
  if (!lifecycleDeferred_ && !destroying_ && Engine::Current() && activeInHierarchy())
    Engine::Get().WakeComponent(raw);
  return raw;
}

Component* GameObject::AddComponent(const std::string& typeName) {
  const TypeInfo* info = TypeRegistry::Get().Find(typeName);
  if (!info) {
    Debug::LogError("AddComponent asking for invalid type '" + typeName + "' on game object '" + name() + "'");
    return nullptr;
  }
  return AddComponent(info);
}

Component* GameObject::AddComponent(const TypeInfo* type) {
  if (!type || !type->isComponent || !type->factory) {
    Debug::LogError("AddComponent asking for a type that is not a component: " +
                    std::string(type ? type->name : "null") + " on game object '" + name() + "'");
    return nullptr;
  }
  if (type->cppType == typeid(Transform)) {
    Debug::LogError("A game object has exactly one Transform: " + name());
    return nullptr;
  }
  std::unique_ptr<Object> obj = type->factory();
  // The downcast relies on the isComponent check above; release passes ownership on without a gap
  // for Attach to take.
  std::unique_ptr<Component> c(static_cast<Component*>(obj.release()));
  return Attach(std::move(c), type->callbackMask);
}

Component* GameObject::GetComponent(const TypeInfo* type) const {
  if (!type) return nullptr;
  for (auto& c : components_) {
    const TypeInfo* t = c->GetType();
    if (c->IsAlive() && t && t->IsSubclassOf(type)) return c.get();
  }
  return nullptr;
}

// A name the registry doesn't know yields null without logging, unlike AddComponent.
Component* GameObject::GetComponent(const std::string& typeName) const {
  return GetComponent(TypeRegistry::Get().Find(typeName));
}

bool GameObject::VisitTreeImpl(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const {
  // Returning true skips this branch yet lets the siblings continue; false ends the whole walk.
  // Only the object's own flag is tested, since VisitTree has already checked the ancestors.
  if (!includeInactive && !activeSelf_) return true;
  if (!visit(*this)) return false;
  for (auto& child : transform_->children_.items())
    if (!child->VisitTreeImpl(includeInactive, visit)) return false;
  return true;
}

void GameObject::VisitTree(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const {
  if (!includeInactive && !activeInHierarchy()) return;
  VisitTreeImpl(includeInactive, visit);
}

namespace {
std::vector<Scene*> SearchScenes() {
  std::vector<Scene*> out;
  if (!Engine::Current()) return out;
  // Works on a copy of the list, with the kept scene searched last. Without an engine the list is
  // empty, so lookups find nothing, not even objects in the holder scene.
  out = Engine::Get().sceneHost().loadedScenes();
  out.push_back(Engine::Get().sceneHost().KeptScene());
  return out;
}
}  // namespace

GameObject* GameObject::Find(const std::string& nameOrPath) {
  if (nameOrPath.find('/') != std::string::npos) {
    std::string path = nameOrPath;
    bool rootOnly = path.front() == '/';
    if (rootOnly) path.erase(0, 1);
    auto slash = path.find('/');
    std::string first = path.substr(0, slash);
    // "/A/B/C" gives first "A" and rest "B/C"; "/A" leaves rest empty, so the root itself is the
    // answer.
    std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
    for (Scene* s : SearchScenes()) {
      for (GameObject* root : s->GetRootGameObjects()) {
        if (root->name() != first || !root->activeSelf()) continue;
        if (rest.empty()) return root;
        Transform* t = root->transform()->Find(rest);
        // An inactive hit doesn't end the search: another root of the same name may still hold an
        // active one.
        if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
      }
    }
    return nullptr;
  }
  GameObject* found = nullptr;
  for (Scene* s : SearchScenes()) {
    for (GameObject* root : s->GetRootGameObjects()) {
      root->VisitTree(false, [&](const GameObject& g) {
        if (g.name() == nameOrPath) found = const_cast<GameObject*>(&g);
        return found == nullptr;
      });
      if (found) return found;
    }
  }
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& tag) {
  std::vector<GameObject*> out;
  for (Scene* s : SearchScenes())
    for (GameObject* root : s->GetRootGameObjects())
      root->VisitTree(false, [&](const GameObject& g) {
        if (g.tag() == tag) out.push_back(const_cast<GameObject*>(&g));
        return true;
      });
  return out;
}

GameObject* GameObject::FindWithTag(const std::string& tag) {
  // Collects every match before taking the first, so the cost is a full walk of all searched
  // scenes.
  auto all = FindGameObjectsWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

void GameObject::DestroyNow() {
  if (auto* e = Engine::Current()) {
    e->DestroyGameObjectNow(this);
  } else {
    Kill();
  }
}

}  // namespace engine
