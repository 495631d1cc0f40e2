// The scripts' face of animation events: a listener is a Lua function called with (parameter, state info);
// ListenEvent gives back its handle, which UnlistenEvent takes. AnimatorExtensions works on an animator,
// adding its dispatcher when missing.
#include "engine/anim/AnimatorLua.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "world/AnimatorBehaviours.h"
#include "world/AnimatorEvents.h"

namespace Kestra {
namespace {

// ListenEvent is overloaded in C++, so its bare member pointer would be ambiguous. This function
// settles on the callback form; the form that adds an existing handle again is not offered to
// scripts.
AnimatorEventHandle Listen(AnimatorEventDispatcher* d, std::string name, AnimatorEventCallback fn) {
  return d->ListenEvent(name, std::move(fn));
}
void Unlisten(AnimatorEventDispatcher* d, std::string name, AnimatorEventHandle h) { d->UnlistenEvent(name, h); }
// The handle returned can go to UnlistenEvent before the event comes, which cancels the wait.
AnimatorEventHandle Wait(AnimatorEventDispatcher* d, std::string name, AnimatorEventCallback fn) {
  return d->WaitEvent(name, std::move(fn));
}
// For a script that raises an event without a state: listeners still receive a second argument,
// but it is a default state info that describes no real state.
void Dispatch(AnimatorEventDispatcher* d, std::string name, std::string param) {
  d->DispatchEvent(name, param, engine::AnimatorStateInfo{});
}
// Shares its script name with Dispatch; the additional state info argument sets the two apart.
void DispatchWithInfo(AnimatorEventDispatcher* d, std::string name, std::string param, engine::AnimatorStateInfo info) {
  d->DispatchEvent(name, param, info);
}
// Counts registrations, so a handle added twice counts as two, and an unknown name gives 0.
int Listeners(AnimatorEventDispatcher* d, std::string name) { return static_cast<int>(d->ListenerCount(name)); }

// Without an animator there is no dispatcher to listen on, and the handle returned is null.
AnimatorEventHandle ExtListen(engine::Animator* a, std::string name, AnimatorEventCallback fn) {
  return AnimatorExtensions::ListenEvent(a, name, std::move(fn));
}
// Takes the same name the handle was registered under; under another name the handle is not found
// and nothing is removed.
void ExtUnlisten(engine::Animator* a, std::string name, AnimatorEventHandle h) {
  AnimatorExtensions::UnlistenEvent(a, name, h);
}
AnimatorEventHandle ExtWait(engine::Animator* a, std::string name, AnimatorEventCallback fn) {
  return AnimatorExtensions::WaitEvent(a, name, std::move(fn));
}
engine::AnimationClip* ExtClip(engine::Animator* a, std::string name) { return AnimatorExtensions::GetAnimationClip(a, name); }
// Not a pure query: the first call on an object without a dispatcher adds the component to it.
AnimatorEventDispatcher* ExtDispatcher(engine::Animator* a) { return AnimatorExtensions::GetDispatcher(a); }

engine::Animator* SyncSource(AnimatorSynchronizer* s) { return s->source.Get(); }
// Takes effect at the synchronizer's next Update, which reads source afresh; no second Awake is
// needed.
void SetSyncSource(AnimatorSynchronizer* s, engine::Animator* a) { s->source = engine::Ref<engine::Animator>(a); }

}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  // Bound without methods or fields, so to a script the handle is just a token to keep and pass
  // back; the callback inside cannot be reached or replaced.
  engine::LuaClass<AnimatorEventHandler>(L, "Kestra.AnimatorEventHandler")
      .Doc("A listener of an animation event, as ListenEvent gives it; UnlistenEvent takes it back.");
  engine::LuaClass<AnimatorEventDispatcher>(L, "Kestra.AnimatorEventDispatcher")
      .Base<engine::ScriptBehaviour>()
      .Method("ListenEvent", &Listen)
      .Doc("calls the function with (parameter, state info) on every event of that name; returns its handle")
      .Method("UnlistenEvent", &Unlisten)
      .Method("WaitEvent", &Wait)
      .Doc("calls the function on the first event of that name only")
      .Method("DispatchEvent", &Dispatch)
      .Method("DispatchEvent", &DispatchWithInfo)
      .Method("ListenerCount", &Listeners);
  engine::LuaClass<AnimatorExtensions>(L, "Kestra.AnimatorExtensions")
      .Doc("Animation events on an animator, through its object's dispatcher (added when missing).")
      .StaticMethod("ListenEvent", &ExtListen)
      .WarnNil()
      .StaticMethod("UnlistenEvent", &ExtUnlisten)
      .WarnNil()
      .StaticMethod("WaitEvent", &ExtWait)
      .WarnNil()
      .StaticMethod("GetAnimationClip", &ExtClip)
      .Doc("the clip that plays under that name (an override controller's own), or nil")
      .StaticMethod("GetDispatcher", &ExtDispatcher);
  // The source is a property because the engine::Ref has to be turned into an animator pointer and
  // back, while the name lists are bound directly as fields. Those lists count only as they stood
  // at Awake, when they are hashed.
  engine::LuaClass<AnimatorSynchronizer>(L, "Kestra.AnimatorSynchronizer")
      .Base<engine::ScriptBehaviour>()
      .Property("source", &SyncSource, &SetSyncSource)
      .Field("booleanParams", &AnimatorSynchronizer::booleanParams)
      .Field("integerParams", &AnimatorSynchronizer::integerParams)
      .Field("floatParams", &AnimatorSynchronizer::floatParams);
}

}  // namespace Kestra
