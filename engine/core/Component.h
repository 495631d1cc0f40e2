#pragma once
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class Coroutine;
class Routine;
struct TypeInfo;

// The per-frame callbacks a component type overrides; the player loop keeps a list per callback so that
// types without one cost nothing.
enum CallbackBits : uint32_t {
  kCallFixedUpdate = 1u << 0,
  kCallUpdate = 1u << 1,
  kCallLateUpdate = 1u << 2,
  kCallOnGUI = 1u << 3,
};

class Component : public Object {
  friend class Behaviour;
  friend class ScriptBehaviour;
 public:
  Component();
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& tag() const;
  bool CompareTag(const std::string& t) const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  void set_name(std::string n) override;

 protected:
  void DestroyNow() override;

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* gameObject_ = nullptr;
  uint32_t callbackMask_ = 0;
  bool awoken_ = false;
  bool destroying_ = false;
};

class Behaviour : public Component {
 public:
  bool enabled() const { return enabled_; }
  void set_enabled(bool e);
  bool isActiveAndEnabled() const;

 private:
  friend class GameObject;
  friend class Engine;
  bool enabled_ = true;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
};

// The base of scripted components: lifecycle callbacks and frame routines.
class ScriptBehaviour : public Behaviour {
 public:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnGUI() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}

  // Runs the routine until its first wait, then on later frames; it ends with this object.
  Coroutine StartCoroutine(Routine routine);
  void StopCoroutine(const Coroutine& handle);
  void StopAllCoroutines();

 private:
  friend class Engine;
  friend class GameObject;
  bool started_ = false;
  bool startQueued_ = false;
  int loopSlot_[4] = {-1, -1, -1, -1};
  int routineCount_ = 0;
};

// Which of the per-frame callbacks T overrides, read from the types of its member pointers.
template <class T>
constexpr uint32_t CallbackMaskOf() {
  if constexpr (std::is_base_of_v<ScriptBehaviour, T>) {
    uint32_t m = 0;
    if (!std::is_same_v<decltype(&T::FixedUpdate), void (ScriptBehaviour::*)()>) m |= kCallFixedUpdate;
    if (!std::is_same_v<decltype(&T::Update), void (ScriptBehaviour::*)()>) m |= kCallUpdate;
    if (!std::is_same_v<decltype(&T::LateUpdate), void (ScriptBehaviour::*)()>) m |= kCallLateUpdate;
    if (!std::is_same_v<decltype(&T::OnGUI), void (ScriptBehaviour::*)()>) m |= kCallOnGUI;
    return m;
  } else {
    return 0;
  }
}

}  // namespace engine
