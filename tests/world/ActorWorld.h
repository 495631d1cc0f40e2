#pragma once
// Actors for the world tests: one with an animator on its own object, its data set up before it wakes, and
// its animation events raised as the animator's behaviours would.
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "world/ActorObject.h"
#include "world/AnimatorEvents.h"

namespace kestra_test {

template <class F>
Kestra::ActorObject* MakeActor(const std::string& name, F&& configure) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->SetActive(false);
  go->AddComponent<engine::Animator>();
  auto* actor = go->AddComponent<Kestra::ActorObject>();
  actor->autoInit = true;
  configure(*actor);
  go->SetActive(true);
  return actor;
}

inline void RaiseActorEvent(Kestra::ActorObject* actor, const std::string& event, const std::string& param = {}) {
  Kestra::AnimatorExtensions::GetDispatcher(actor->animator())->DispatchEvent(event, param, {});
}

}  // namespace kestra_test
