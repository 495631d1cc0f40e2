/*
 * Forwards what is asked of a component to its game object or to the running engine, which runs
 * the lifecycle callbacks and keeps the routines.
 */
#include "engine/core/Component.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

Component::Component() = default;
Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(const std::string& t) const { return gameObject_->CompareTag(t); }
// Renames the game object too; n is copied there first and moved only in its last use.
void Component::set_name(std::string n) {
  if (gameObject_) gameObject_->set_name(n);
  Object::set_name(std::move(n));
}

void Component::DestroyNow() {
  if (auto* e = Engine::Current()) {
    e->DestroyComponentNow(this);
  } else {
    Kill();
  }
}

void Behaviour::set_enabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  Engine* eng = Engine::Current();
  GameObject* go = gameObject();
  // The flag has changed by now, but the callbacks run only for an awoken component on an active
  // object. Otherwise waking reads the flag later: a script disabled before its Awake gets no
  // OnEnable then.
  if (!eng || !go || go->lifecycleDeferred_ || !awoken_ || !go->activeInHierarchy()) return;
  if (e)
    eng->EnableBehaviour(this);
  else
    eng->DisableBehaviour(this);
}

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && gameObject() && gameObject()->activeInHierarchy();
}

Coroutine ScriptBehaviour::StartCoroutine(Routine routine) {
  // StopCoroutine accepts the empty handle returned here and does nothing with it.
  if (!gameObject() || !gameObject()->activeInHierarchy()) {
    Debug::LogError("Coroutine couldn't be started because the the game object '" + name() + "' is inactive!");
    return {};
  }
  return Engine::Get().StartRoutine(this, std::move(routine));
}

void ScriptBehaviour::StopCoroutine(const Coroutine& handle) {
  if (auto* e = Engine::Current()) e->StopRoutine(handle);
}

void ScriptBehaviour::StopAllCoroutines() {
  if (auto* e = Engine::Current()) e->StopRoutinesOf(this);
}

}  // namespace engine
