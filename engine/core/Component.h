#pragma once
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class Coroutine;
class Routine;
class RenderTexture;
struct TypeInfo;

// The per-frame callbacks a component type overrides; the player loop keeps a list per callback so that
// types without one cost nothing.
enum CallbackBits : uint32_t {
  kCallFixedUpdate = 1u << 0,
  kCallUpdate = 1u << 1,
  kCallLateUpdate = 1u << 2,
  kCallOnGUI = 1u << 3,
  // The camera callbacks of the render pass, called on the components of the camera's object (the "will
  // render" one on the renderer's object).
  kCallOnPreCull = 1u << 4,
  kCallOnWillRenderObject = 1u << 5,
  kCallOnPreRender = 1u << 6,
  kCallOnRenderImage = 1u << 7,
  kCallOnPostRender = 1u << 8,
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
  // The CallbackBits of the type's overrides; 0 for components that are not script behaviours.
  uint32_t callbackMask() const { return callbackMask_; }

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
  // Render-pass callbacks (engine/render/RenderPass.h). OnRenderImage gets the camera's image and the target
  // to fill (null for the screen); it passes the image on with Graphics::Blit.
  virtual void OnPreCull() {}
  virtual void OnWillRenderObject() {}
  virtual void OnPreRender() {}
  virtual void OnRenderImage(RenderTexture* /*source*/, RenderTexture* /*destination*/) {}
  virtual void OnPostRender() {}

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
    if (!std::is_same_v<decltype(&T::OnPreCull), void (ScriptBehaviour::*)()>) m |= kCallOnPreCull;
    if (!std::is_same_v<decltype(&T::OnWillRenderObject), void (ScriptBehaviour::*)()>) m |= kCallOnWillRenderObject;
    if (!std::is_same_v<decltype(&T::OnPreRender), void (ScriptBehaviour::*)()>) m |= kCallOnPreRender;
    if (!std::is_same_v<decltype(&T::OnRenderImage), void (ScriptBehaviour::*)(RenderTexture*, RenderTexture*)>)
      m |= kCallOnRenderImage;
    if (!std::is_same_v<decltype(&T::OnPostRender), void (ScriptBehaviour::*)()>) m |= kCallOnPostRender;
    return m;
  } else {
    return 0;
  }
}

}  // namespace engine
