/*
 * Delivers named animation events to listeners through a dispatcher component on the animator's
 * object. A state's action or a script calls DispatchEvent, which walks the listener list of that
 * name. Listening and unlistening put a new list in place of the old one, so callbacks may add or
 * remove listeners while a dispatch is running. AnimatorExtensions offers the same operations
 * starting from an animator and creates the dispatcher on demand.
 */
#include "world/AnimatorEvents.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace Kestra {

// Each call makes a new handler, so the same function registered twice gives two handles that are
// removed separately.
AnimatorEventHandle AnimatorEventDispatcher::ListenEvent(const std::string& eventName, AnimatorEventCallback callback) {
  return ListenEvent(eventName, std::make_shared<AnimatorEventHandler>(AnimatorEventHandler{std::move(callback)}));
}

AnimatorEventHandle AnimatorEventDispatcher::ListenEvent(const std::string& eventName, AnimatorEventHandle handler) {
  if (!handler) return handler;
  // The lookup creates an empty slot for a new name; it is filled before returning, so the other
  // methods can dereference a found list unchecked.
  auto& slot = events_[eventName];
  auto next = slot ? std::make_shared<List>(*slot) : std::make_shared<List>();
  next->push_back(handler);
  slot = std::move(next);
  return handler;
}

void AnimatorEventDispatcher::UnlistenEvent(const std::string& eventName, const AnimatorEventHandle& handler) {
  auto it = events_.find(eventName);
  if (it == events_.end() || !handler) return;
  const List& now = *it->second;
  auto last = std::find(now.rbegin(), now.rend(), handler);
  if (last == now.rend()) return;
  // Dropping the whole entry keeps EventCount to names that have listeners. The list may be freed
  // here, so now must not be read afterwards.
  if (now.size() == 1) {
    events_.erase(it);
    return;
  }
  auto next = std::make_shared<List>(now);
  // Turns the reverse position into a forward index: in a list A, B, A the search for A stops at
  // the last one, the distance to rend is 3, and index 2 is erased.
  next->erase(next->begin() + (now.rend() - last - 1));
  it->second = std::move(next);
}

AnimatorEventHandle AnimatorEventDispatcher::WaitEvent(const std::string& eventName, AnimatorEventCallback complete) {
  auto handle = std::make_shared<AnimatorEventHandler>();
  // The callback is stored inside the handler, so holding a strong handle there would be a cycle
  // that never frees itself.
  std::weak_ptr<AnimatorEventHandler> weak = handle;
  engine::Ref<AnimatorEventDispatcher> self(this);
  // fired keeps it to one call even when complete raises the same event again before it is removed.
  handle->callback = [self, eventName, weak, complete = std::move(complete), fired = false](
                         const std::string& param, const engine::AnimatorStateInfo& info) mutable {
    if (fired) return;
    fired = true;
    AnimatorEventHandle keep = weak.lock();  // the call must outlive its own removal
    // Still registered while complete runs, so ListenerCount includes it. The dispatcher is looked
    // up again afterwards because complete may have destroyed it.
    if (complete) complete(param, info);
    if (AnimatorEventDispatcher* d = self.Get()) d->UnlistenEvent(eventName, keep);
  };
  return ListenEvent(eventName, handle);
}

void AnimatorEventDispatcher::DispatchEvent(const std::string& eventName, const std::string& param,
                                            const engine::AnimatorStateInfo& info) {
  auto it = events_.find(eventName);
  if (it == events_.end()) return;
  // This copy keeps the list alive. The iterator is not used past here, since a listener may erase
  // the entry or make the map rehash.
  std::shared_ptr<const List> list = it->second;
  for (const AnimatorEventHandle& h : *list)
    if (h->callback) h->callback(param, info);
}

size_t AnimatorEventDispatcher::ListenerCount(const std::string& eventName) const {
  auto it = events_.find(eventName);
  return it == events_.end() ? 0 : it->second->size();
}

void AnimatorAction::TriggerAction(engine::Animator* animator, const engine::AnimatorStateInfo& info) const {
  if (!animator) return;
  // Looks for a dispatcher without adding one: an object that has none has no listeners to reach.
  if (auto* d = animator->GetComponent<AnimatorEventDispatcher>()) d->DispatchEvent(eventName, eventParam, info);
}

AnimatorEventDispatcher* AnimatorExtensions::GetDispatcher(engine::Animator* animator) {
  if (!animator) return nullptr;
  // An existing dispatcher is reused, so listeners registered through different calls share one
  // map. Otherwise the call changes the object by adding the component.
  if (auto* d = animator->GetComponent<AnimatorEventDispatcher>()) return d;
  return animator->gameObject()->AddComponent<AnimatorEventDispatcher>();
}

AnimatorEventHandle AnimatorExtensions::ListenEvent(engine::Animator* animator, const std::string& eventName,
                                                    AnimatorEventCallback callback) {
  AnimatorEventDispatcher* d = GetDispatcher(animator);
  return d ? d->ListenEvent(eventName, std::move(callback)) : nullptr;
}

void AnimatorExtensions::UnlistenEvent(engine::Animator* animator, const std::string& eventName,
                                       const AnimatorEventHandle& handler) {
  if (AnimatorEventDispatcher* d = GetDispatcher(animator)) d->UnlistenEvent(eventName, handler);
}

AnimatorEventHandle AnimatorExtensions::WaitEvent(engine::Animator* animator, const std::string& eventName,
                                                  AnimatorEventCallback complete) {
  AnimatorEventDispatcher* d = GetDispatcher(animator);
  return d ? d->WaitEvent(eventName, std::move(complete)) : nullptr;
}

engine::AnimationClip* AnimatorExtensions::GetAnimationClip(engine::Animator* animator, const std::string& name) {
  engine::RuntimeAnimatorController* c = animator ? animator->runtimeAnimatorController() : nullptr;
  if (!c) return nullptr;
  // Tested before the plain search, since an override controller has to answer with its
  // replacement clip.
  if (auto* o = dynamic_cast<engine::AnimatorOverrideController*>(c)) return o->GetClip(name);
  for (engine::AnimationClip* clip : c->animationClips())
    if (clip->name() == name) return clip;
  return nullptr;
}

KESTRA_REGISTER_TYPE(AnimatorEventDispatcher, "Kestra.AnimatorEventDispatcher", "ScriptBehaviour") {
  type.Methods({"ListenEvent", "UnlistenEvent", "WaitEvent", "DispatchEvent"});
}

}  // namespace Kestra
