// The animator as scripts see it: parameters by name or hash, Play and CrossFade, the state info, speed,
// layers, and the controller assets.
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorLua.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"

namespace engine {
namespace {

// Scripts name a parameter by its name or by its hash.
void SetFloatByName(Animator* a, std::string n, float v) { a->SetFloat(n, v); }
// Scripts bind these thin functions rather than the animator's own methods because a function
// pointer must name a single signature. SetFloat, Play and the others here take either a
// std::string or an int, so each form gets its own wrapper and overload choice happens inside the
// body.
void SetFloatByHash(Animator* a, int h, float v) { a->SetFloat(h, v); }
void SetIntegerByName(Animator* a, std::string n, int v) { a->SetInteger(n, v); }
void SetIntegerByHash(Animator* a, int h, int v) { a->SetInteger(h, v); }
// The value is a bool in both forms, so the type of the first argument after the animator, string
// or integer, is what separates the name call from the hash call.
void SetBoolByName(Animator* a, std::string n, bool v) { a->SetBool(n, v); }
void SetBoolByHash(Animator* a, int h, bool v) { a->SetBool(h, v); }
void SetTriggerByName(Animator* a, std::string n) { a->SetTrigger(n); }
void SetTriggerByHash(Animator* a, int h) { a->SetTrigger(h); }
void ResetTriggerByName(Animator* a, std::string n) { a->ResetTrigger(n); }
void ResetTriggerByHash(Animator* a, int h) { a->ResetTrigger(h); }
float GetFloatByName(Animator* a, std::string n) { return a->GetFloat(n); }
float GetFloatByHash(Animator* a, int h) { return a->GetFloat(h); }
int GetIntegerByName(Animator* a, std::string n) { return a->GetInteger(n); }
int GetIntegerByHash(Animator* a, int h) { return a->GetInteger(h); }
bool GetBoolByName(Animator* a, std::string n) { return a->GetBool(n); }
bool GetBoolByHash(Animator* a, int h) { return a->GetBool(h); }

// One wrapper per argument count, because a function pointer carries no default arguments. The
// shorter forms leave it to Animator::Play to decide what an omitted layer or start time means.
void PlayName(Animator* a, std::string s) { a->Play(s); }
void PlayNameLayer(Animator* a, std::string s, int layer) { a->Play(s, layer); }
void PlayNameAt(Animator* a, std::string s, int layer, float t) { a->Play(s, layer, t); }
void PlayHash(Animator* a, int h) { a->Play(h); }
void PlayHashLayer(Animator* a, int h, int layer) { a->Play(h, layer); }
void PlayHashAt(Animator* a, int h, int layer, float t) { a->Play(h, layer, t); }
// The duration d comes before the layer, unlike Play, where the layer follows the state directly.
// Here d is a share of the playing state's length: 0.25 while a 2 second state plays fades for
// half a second.
void FadeName(Animator* a, std::string s, float d) { a->CrossFade(s, d); }
void FadeNameLayer(Animator* a, std::string s, float d, int layer) { a->CrossFade(s, d, layer); }
void FadeNameAt(Animator* a, std::string s, float d, int layer, float t) { a->CrossFade(s, d, layer, t); }
void FadeHash(Animator* a, int h, float d) { a->CrossFade(h, d); }
void FadeHashLayer(Animator* a, int h, float d, int layer) { a->CrossFade(h, d, layer); }
void FadeHashAt(Animator* a, int h, float d, int layer, float t) { a->CrossFade(h, d, layer, t); }
// Same argument order as CrossFade but d is in seconds, so 0.25 fades for a quarter of a second
// however long the playing state is.
void FixedFadeName(Animator* a, std::string s, float d) { a->CrossFadeInFixedTime(s, d); }
void FixedFadeNameLayer(Animator* a, std::string s, float d, int layer) { a->CrossFadeInFixedTime(s, d, layer); }
void FixedFadeHash(Animator* a, int h, float d) { a->CrossFadeInFixedTime(h, d); }

// Getter and setter go together into one read-write property; a free function on each side fixes
// the pointer type the binder sees.
RuntimeAnimatorController* ControllerOf(Animator* a) { return a->runtimeAnimatorController(); }
void SetControllerOf(Animator* a, RuntimeAnimatorController* c) { a->set_runtimeAnimatorController(c); }
// Needs no animator, so a script can hash a parameter or state name once and pass the integer to
// the hash forms above from then on.
int StringToHash(std::string s) { return Animator::StringToHash(s); }

// The info getters take a pointer because a bound object reaches its properties that way, even
// though scripts hold a copy. A value of 2.25 means two full loops and a quarter of the third.
float InfoTime(AnimatorStateInfo* i) { return i->normalizedTime; }
float InfoLength(AnimatorStateInfo* i) { return i->length; }
float InfoSpeed(AnimatorStateInfo* i) { return i->speed; }
bool InfoLoop(AnimatorStateInfo* i) { return i->loop; }
// Registered under two script names, fullPathHash and nameHash, so both give the same number;
// shortNameHash is a separate value.
int InfoFullPath(AnimatorStateInfo* i) { return i->fullPathHash; }
int InfoShortName(AnimatorStateInfo* i) { return i->shortNameHash; }
int InfoTag(AnimatorStateInfo* i) { return i->tagHash; }
bool InfoIsName(AnimatorStateInfo* i, std::string n) { return i->IsName(n); }
bool InfoIsTag(AnimatorStateInfo* i, std::string n) { return i->IsTag(n); }

// Reads the clip's length field, whereas the legacy animation component measures a clip's end with
// playLength().
float ClipLength(AnimationClip* c) { return c->length; }
bool ClipLoops(AnimationClip* c) { return c->isLooping; }
// The list is returned by value, so changing it does not touch the controller; its elements still
// point at the controller's own clips.
std::vector<AnimationClip*> ControllerClips(RuntimeAnimatorController* c) { return c->animationClips(); }
AnimationClip* OverrideGet(AnimatorOverrideController* o, std::string n) { return o->GetClip(n); }
// The result of SetClip is passed on unchanged, so a script can test whether the override was
// taken. A null clip is a valid argument and brings the original back.
bool OverrideSet(AnimatorOverrideController* o, std::string n, AnimationClip* c) { return o->SetClip(n, c); }

}  // namespace

// Doc describes the entry registered just before it, or the class itself when it comes right after
// the class. An entry inserted between the two would take over the text. Base classes declared in
// this block come before the classes that name them.
KESTRA_LUA_BINDING(LuaBinder::kEngineClasses) {
  // Objects of this class come from GetCurrentAnimatorStateInfo and GetNextAnimatorStateInfo
  // through the LuaValue specialisation in AnimatorLua.h. Being copies, they do not follow the
  // animator; a script asks again to see newer values.
  LuaClass<AnimatorStateInfo>(L, "AnimatorStateInfo")
      .Doc("What an animator reports of one playing state (a copy).")
      .Property("normalizedTime", &InfoTime)
      .Doc("time in lengths of the state's clip; the integer part counts the loops")
      .Property("length", &InfoLength)
      .Property("speed", &InfoSpeed)
      .Property("loop", &InfoLoop)
      .Property("fullPathHash", &InfoFullPath)
      .Property("nameHash", &InfoFullPath)
      .Property("shortNameHash", &InfoShortName)
      .Property("tagHash", &InfoTag)
      .Method("IsName", &InfoIsName)
      .Doc("whether the state has that name or full path (\"Layer.State\")")
      .Method("IsTag", &InfoIsTag);
  LuaClass<AnimationClip>(L, "AnimationClip").Base<Object>().Property("length", &ClipLength).Property("isLooping", &ClipLoops);
  LuaClass<RuntimeAnimatorController>(L, "RuntimeAnimatorController")
      .Base<Object>()
      .Property("animationClips", &ControllerClips);
  // Adds no members: it gives scripts the class name, and animationClips comes from the base.
  LuaClass<AnimatorController>(L, "AnimatorController").Base<RuntimeAnimatorController>();
  LuaClass<AnimatorOverrideController>(L, "AnimatorOverrideController")
      .Base<RuntimeAnimatorController>()
      .Method("GetClip", &OverrideGet)
      .Doc("the clip that plays for the base controller's clip of that name, or nil")
      .Method("SetClip", &OverrideSet)
      .Doc("plays the clip where the base controller's clip of that name plays (nil: the original again)");
  // Repeating a Method name adds another form of the same script method. The forms differ in
  // argument count or in the type of the first argument, so Play("Run", 0, 0.5) fits PlayNameAt
  // and no other form; a new form has to stay distinguishable in the same way. Members that need
  // no such choice are bound directly.
  LuaClass<Animator>(L, "Animator")
      .Base<Behaviour>()
      .StaticMethod("StringToHash", &StringToHash)
      .Property("runtimeAnimatorController", &ControllerOf, &SetControllerOf)
      .Property("speed", &Animator::speed, &Animator::set_speed)
      .Property("layerCount", &Animator::layerCount)
      .Property("parameterCount", &Animator::parameterCount)
      .Method("SetFloat", &SetFloatByName).Method("SetFloat", &SetFloatByHash)
      .Method("SetInteger", &SetIntegerByName).Method("SetInteger", &SetIntegerByHash)
      .Method("SetBool", &SetBoolByName).Method("SetBool", &SetBoolByHash)
      .Method("SetTrigger", &SetTriggerByName).Method("SetTrigger", &SetTriggerByHash)
      .Method("ResetTrigger", &ResetTriggerByName).Method("ResetTrigger", &ResetTriggerByHash)
      .Method("GetFloat", &GetFloatByName).Method("GetFloat", &GetFloatByHash)
      .Method("GetInteger", &GetIntegerByName).Method("GetInteger", &GetIntegerByHash)
      .Method("GetBool", &GetBoolByName).Method("GetBool", &GetBoolByHash)
      .Method("Play", &PlayName).Method("Play", &PlayNameLayer).Method("Play", &PlayNameAt)
      .Doc("goes to the state at the next frame (layer -1: the first that has it)")
      .Method("Play", &PlayHash).Method("Play", &PlayHashLayer).Method("Play", &PlayHashAt)
      .Method("CrossFade", &FadeName).Method("CrossFade", &FadeNameLayer).Method("CrossFade", &FadeNameAt)
      .Doc("fades to the state over a fraction of the playing state's length")
      .Method("CrossFade", &FadeHash).Method("CrossFade", &FadeHashLayer).Method("CrossFade", &FadeHashAt)
      .Method("CrossFadeInFixedTime", &FixedFadeName).Method("CrossFadeInFixedTime", &FixedFadeNameLayer)
      .Doc("fades to the state over seconds")
      .Method("CrossFadeInFixedTime", &FixedFadeHash)
      .Method("GetCurrentAnimatorStateInfo", &Animator::GetCurrentAnimatorStateInfo)
      .Method("GetNextAnimatorStateInfo", &Animator::GetNextAnimatorStateInfo)
      .Method("IsInTransition", &Animator::IsInTransition)
      .Method("HasState", &Animator::HasState)
      .Method("GetLayerIndex", &Animator::GetLayerIndex)
      .Method("GetLayerName", &Animator::GetLayerName)
      .Method("GetLayerWeight", &Animator::GetLayerWeight)
      .Method("SetLayerWeight", &Animator::SetLayerWeight)
      .Method("Rebind", &Animator::Rebind);
}

}  // namespace engine
