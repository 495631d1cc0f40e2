#pragma once
// The single-instance bases, all main-thread only:
//   Kestra::Singleton<T>          a plain object made on the first Instance() read, never released;
//   Kestra::ComponentSingleton<T> a component that makes its own scene object on first use;
//   Velk::GameSingleton<T>        a component placed in a scene that registers itself when it wakes;
//   Pellux::AutoFreeComponent<T>  a value holding a component and its object, empty once the object dies.
// Component instances are held as engine::Ref so that a destroyed instance reads as empty.
#include <cstddef>
#include <functional>
#include <string>

#include "core/TypeName.h"
#include "engine/core/Component.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace Kestra {

// class Pools : public Kestra::Singleton<Pools> { friend class Kestra::Singleton<Pools>; Pools() = default; };
template <class T>
class Singleton {
 public:
  static T& Instance() {
    if (!instance_) instance_ = new T();
    return *instance_;
  }

 protected:
  Singleton() = default;

 private:
  static inline T* instance_ = nullptr;
};

template <class T>
class ComponentSingleton : public engine::ScriptBehaviour {
 public:
  static T* Instance() {
    CheckInstance();
    return instance_.Get();
  }
  static bool InstanceExisted() { return static_cast<bool>(instance_); }
  static void CheckInstance() {
    if (instance_) return;
    if (!engine::Engine::Current()) return;
    engine::GameObject* go = engine::GameObject::Create(SimpleTypeName<T>());
    engine::Object::DontDestroyOnLoad(go);
    instance_ = engine::Ref<T>(go->AddComponent<T>());
  }

  void OnDestroy() override {
    // Only the stored instance clears the slot: a stray duplicate going away leaves it alone.
    if (instance_.Raw() == static_cast<T*>(this)) instance_.Reset();
  }
  void OnApplicationQuit() override {
    if (T* t = instance_.Get()) engine::Object::DestroyImmediate(t->gameObject());
  }

 private:
  static inline engine::Ref<T> instance_;
};

}  // namespace Kestra

namespace Velk {

template <class T>
class GameSingleton : public engine::ScriptBehaviour {
 public:
  // The registered instance, or null; never creates one.
  static T* Singleton() { return s_Singleton.Get(); }
  static bool IsExisted() { return static_cast<bool>(s_Singleton); }

  // Subclasses call the base first.
  void Awake() override {
    if (s_Singleton) {
      engine::Debug::LogError("GameSingleton has init twice!!!type name=" + Kestra::SimpleTypeName<T>());
      return;
    }
    s_Singleton = engine::Ref<T>(gameObject()->template GetComponent<T>());
    engine::Object::DontDestroyOnLoad(gameObject());
  }
  // Subclasses call the base last.
  void OnDestroy() override {
    if (s_Singleton.Raw() == static_cast<T*>(this)) s_Singleton.Reset();
  }

 private:
  static inline engine::Ref<T> s_Singleton;
};

}  // namespace Velk

namespace Pellux {

template <class T>
struct AutoFreeComponent {
  AutoFreeComponent() = default;
  AutoFreeComponent(T* value) { Set(value); }
  AutoFreeComponent(const engine::Ref<T>& value) { Set(value.Get()); }

  void Set(T* value) {
    component = engine::Ref<T>(value);
    comObj = value && value->IsAlive() ? engine::Ref<engine::GameObject>(value->gameObject()) : nullptr;
  }
  // The component while its recorded object lives; null (and forgotten) once that object is gone.
  T* Get() {
    if (!comObj) {
      component.Reset();
      return nullptr;
    }
    return component.Get();
  }

  friend bool operator==(const AutoFreeComponent& a, const AutoFreeComponent& b) {
    return a.comObj.Raw() == b.comObj.Raw() && a.component.Raw() == b.component.Raw();
  }

  engine::Ref<engine::GameObject> comObj;
  engine::Ref<T> component;
};

}  // namespace Pellux

template <class T>
struct std::hash<Pellux::AutoFreeComponent<T>> {
  size_t operator()(const Pellux::AutoFreeComponent<T>& a) const noexcept {
    return std::hash<const void*>()(a.comObj.Raw()) * 31 + std::hash<const void*>()(a.component.Raw());
  }
};
