#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Scene;
class Transform;

class GameObject final : public Object {
 public:
  // A new active object at the root of the active scene.
  static GameObject* Create(const std::string& name = "New Game Object");
  // A new root object in the given scene; when deferLifecycle is set nothing is awoken until Activate.
  static GameObject* CreateIn(Scene* scene, const std::string& name, bool deferLifecycle = false);
  ~GameObject() override;

  Transform* transform() const { return transform_; }
  void set_name(std::string n) override;
  Scene* scene() const;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool value);

  int layer() const { return layer_; }
  void set_layer(int layer);
  const std::string& tag() const { return tag_; }
  void set_tag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(const std::string& t) const { return tag_ == t; }

  template <class T>
  T* AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    const TypeInfo* info = TypeRegistry::Get().FindByCpp(typeid(T));
    auto c = std::make_unique<T>();
    return static_cast<T*>(Attach(std::move(c), info ? info->callbackMask : CallbackMaskOf<T>()));
  }
  // By registered type; null (and a logged error) for unknown or non-component types.
  Component* AddComponent(const std::string& typeName);
  Component* AddComponent(const TypeInfo* type);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive()) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitTree(includeInactive, [&](const GameObject& go) {
      found = go.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitTree(includeInactive, [&](const GameObject& go) {
      for (auto* c : go.GetComponents<T>()) out.push_back(c);
      return true;
    });
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* go = this; go; go = go->Parent())
      if (go->activeInHierarchy())
        if (auto* t = go->GetComponent<T>()) return t;
    return nullptr;
  }
  Component* GetComponent(const TypeInfo* type) const;
  Component* GetComponent(const std::string& typeName) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Lookups over every loaded scene.
  static GameObject* Find(const std::string& nameOrPath);
  static GameObject* FindWithTag(const std::string& tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);

  // Pre-order walk of this object and its descendants; visit returns false to stop.
  void VisitTree(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const;
  GameObject* Parent() const;
  // Loaders build objects with callbacks held back, then release them before waking the tree.
  void SetLifecycleDeferred(bool deferred) { lifecycleDeferred_ = deferred; }
  bool lifecycleDeferred() const { return lifecycleDeferred_; }

 protected:
  void DestroyNow() override;

 private:
  friend class Transform;
  friend class Engine;
  friend class Scene;
  friend class Component;
  friend class Behaviour;
  friend class ChildList;
  GameObject(std::string name);
  Component* Attach(std::unique_ptr<Component> c, uint32_t mask);
  bool VisitTreeImpl(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const;

  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  Scene* scene_ = nullptr;  // for roots; children ask their root
  std::size_t slot_ = 0;    // where its parent's or its scene's list holds it
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool lifecycleDeferred_ = false;  // being built by a loader: no callbacks yet
  bool destroying_ = false;
};

// The transform of an object that may be null (null then); LiveTransformOf is null for a destroyed one too.
inline Transform* TransformOf(const GameObject* go) { return go ? go->transform() : nullptr; }
inline Transform* LiveTransformOf(const GameObject* go) { return go && go->IsAlive() ? go->transform() : nullptr; }

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}

}  // namespace engine
