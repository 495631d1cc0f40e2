/*
 * Turns JSON documents into animation clips, animator controllers and override controllers,
 * refusing a document at its first fault. Each object is wrapped in a Node, which checks its keys
 * and reads typed values, and which throws a Fault carrying a JSON pointer and a readable message.
 * Guard catches that at the entry points and moves it into the DataAssetBuild, so callers get null
 * and an error. Within a controller the order matters: parameters are read before layers, and a
 * layer's states before its transitions, since transitions are stored as indices into both. The
 * builders are registered along with the types at the end.
 */
#include "engine/anim/AnimationAssets.h"

#include <cmath>
#include <initializer_list>
#include <set>
#include <stdexcept>

#include "engine/anim/Animator.h"
#include "engine/core/Serialization.h"

namespace engine {

namespace {

// A fault of the document: where it stands (a JSON pointer) and, for the message, the names on the way.
struct Fault {
  // An empty pointer means the whole document, as in JSON Pointer; "/layers/0/name" is the name of
  // the first layer.
  std::string pointer;
  std::string message;
};

// One object of the document being read, with its pointer and the words that name it in messages.
class Node {
 public:
  // The node keeps a reference to j, so the JSON must outlive it. Unknown keys are refused here
  // because a misspelt optional key would otherwise leave its default in force without a word.
  Node(const Json& j, std::string pointer, std::string where, std::initializer_list<const char*> keys)
      : j_(j), pointer_(std::move(pointer)), where_(std::move(where)) {
    if (!j_.is_object()) Fail("is not an object");
    for (auto& [key, value] : j_.items()) {
      bool known = false;
      for (const char* k : keys) known = known || key == k;
      if (!known) Fail("has the unknown key \"" + key + "\"", key);
    }
  }
  [[noreturn]] void Fail(const std::string& message, const std::string& key = {}) const {
    // With pointer "/layers/0" and key "name" the fault stands at "/layers/0/name"; without a key
    // it stands at the object itself. An empty where_ adds no leading space to the message.
    throw Fault{key.empty() ? pointer_ : pointer_ + "/" + key, where_ + (where_.empty() ? "" : " ") + message};
  }
  // An explicit null counts as a missing key, so the reads built on this treat both alike.
  bool Has(const char* key) const { return j_.contains(key) && !j_[key].is_null(); }
  template <class T>
  void Get(const char* key, T& out) const {
    // A missing key leaves out untouched, so whatever the caller put there beforehand is the
    // default.
    if (!Has(key)) return;
    FieldReader r;
    if (!FieldTraits<T>::Read(j_[key], out, r)) Fail("\"" + std::string(key) + "\": " + r.error, key);
  }
  std::string Name(const char* key) const {
    std::string s;
    Get(key, s);
    // Missing, null and empty all end here, so callers can rely on a non-empty name.
    if (s.empty()) Fail("needs a \"" + std::string(key) + "\"", key);
    return s;
  }
  float Number(const char* key, float fallback, float min, float max) const {
    float v = fallback;
    Get(key, v);
    // Both bounds are allowed values. The finite test has to be separate, because comparisons with
    // NaN are false and would let it through.
    if (!std::isfinite(v) || v < min || v > max)
      Fail("\"" + std::string(key) + "\" must be a number from " + Text(min) + " to " + Text(max), key);
    return v;
  }
  // The index of the key's value among the words; unknown: an error that lists them.
  template <size_t N>
  int Choice(const char* key, const char* const (&words)[N], const char* listed) const {
    // The comparison is exact, including case. The returned index is what callers use to look into
    // the table of enum values beside the words.
    const std::string value = Name(key);
    for (size_t k = 0; k < N; ++k)
      if (value == words[k]) return static_cast<int>(k);
    Fail("has the unknown " + std::string(key) + " \"" + value + "\" (" + listed + ")", key);
  }
  // The elements of a list (none when the key is missing).
  const Json& List(const char* key) const {
    // Static, because the function returns a reference that must stay valid after the call.
    static const Json empty = Json::array();
    if (!Has(key)) return empty;
    if (!j_[key].is_array()) Fail("\"" + std::string(key) + "\" is not a list", key);
    return j_[key];
  }
  std::string Child(const char* key, size_t i) const { return pointer_ + "/" + key + "/" + std::to_string(i); }
  std::string Child(const char* key) const { return pointer_ + "/" + key; }
  const std::string& where() const { return where_; }
  const Json& json() const { return j_; }

 private:
  static std::string Text(float v) {
    // Bounds at or above kAny read as "any size". Others lose their trailing zeros and a bare
    // point: 0.001 becomes "0.001000", then "0.001"; 1 becomes "1.000000", then "1.", then "1".
    if (v >= 1e30f) return "any size";
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  const Json& j_;
  std::string pointer_;
  std::string where_;
};

// Stands for "no limit" in the range checks, though values beyond it are still refused. Text tests
// for the same number, so change the two together.
constexpr float kAny = 1e30f;

template <class T>
Ref<T> ReadAsset(const Node& n, const char* key, DataAssetBuild& b, const char* what) {
  // A missing reference is allowed and gives an empty Ref; only one that is given but cannot be
  // read or resolved is a fault.
  if (!n.Has(key)) return {};
  Ref<T> out;
  try {
    if (!FieldTraits<Ref<T>>::Read(n.json()[key], out, b.reader)) n.Fail("\"" + std::string(key) + "\": " + b.reader.error, key);
  } catch (const Fault&) {
    // The Fail inside the try already carries its pointer and words, so it goes on unchanged.
    throw;
  } catch (const std::exception& e) {  // the build-time check refuses an asset the build lacks
    n.Fail("\"" + std::string(key) + "\": " + e.what(), key);
  }
  // In a checking build an empty reference is accepted, since the asset need not be loaded there.
  // Otherwise the document named something that did not resolve, and that is a fault.
  if (!out && !b.checking) {
    const Json& r = n.json()[key];
    // Only for the message: the asset's name if the reference has the form {"asset": "..."}, else
    // "?".
    std::string name = r.is_object() && r.contains("asset") && r["asset"].is_string() ? r["asset"].get<std::string>() : "?";
    n.Fail("\"" + std::string(key) + "\": no " + what + " '" + name + "' can be loaded", key);
  }
  return out;
}

// Parallel to kParamTypeValues: the position of a word picks the enum value. The enum's numbers
// have gaps, so the index cannot simply be cast. ReadTransition also uses these positions, 0 to 3,
// to name a type in its message.
const char* const kParamTypes[] = {"float", "int", "bool", "trigger"};
const AnimatorControllerParameterType kParamTypeValues[] = {
    AnimatorControllerParameterType::Float, AnimatorControllerParameterType::Int,
    AnimatorControllerParameterType::Bool, AnimatorControllerParameterType::Trigger};
// Parallel to kModeValues, and the order carries meaning: ReadTransition takes the first two as
// flag tests, the next two as comparisons of numbers and the rest as integer tests. A new mode
// must keep those groups or change that check.
const char* const kModes[] = {"if", "ifNot", "greater", "less", "equals", "notEqual"};
const AnimatorConditionMode kModeValues[] = {AnimatorConditionMode::If,      AnimatorConditionMode::IfNot,
                                             AnimatorConditionMode::Greater, AnimatorConditionMode::Less,
                                             AnimatorConditionMode::Equals,  AnimatorConditionMode::NotEqual};

// Appends the parameters in document order; conditions later refer to them by that index, so the
// order must not change afterwards.
void ReadParameters(const Node& top, AnimatorController& c) {
  const Json& list = top.List("parameters");
  std::set<std::string> seen;
  for (size_t i = 0; i < list.size(); ++i) {
    // This node knows the parameter by its position only, which is enough to read the name. The
    // second node below wraps the same JSON, so that later messages can give the name instead.
    Node p(list[i], top.Child("parameters", i), "parameter " + std::to_string(i), {"name", "type", "default"});
    AnimatorControllerParameter out;
    out.name = p.Name("name");
    Node named(list[i], top.Child("parameters", i), "parameter '" + out.name + "'", {"name", "type", "default"});
    if (!seen.insert(out.name).second) named.Fail("is defined twice", "name");
    out.nameHash = AnimatorStringToHash(out.name);
    const int t = named.Choice("type", kParamTypes, "float, int, bool or trigger");
    out.type = kParamTypeValues[t];
    if (out.type == AnimatorControllerParameterType::Float) {
      // A missing default is 0 for numbers and false for bool and trigger.
      out.defaultFloat = named.Number("default", 0, -kAny, kAny);
    } else if (out.type == AnimatorControllerParameterType::Int) {
      named.Get("default", out.defaultInt);
    } else if (named.Has("default")) {
      // Checked strictly as a JSON boolean, so 0 or 1 is refused.
      if (!named.json()["default"].is_boolean()) named.Fail("\"default\" must be true or false", "default");
      out.defaultBool = named.json()["default"].get<bool>();
    }
    c.parameters.push_back(std::move(out));
  }
}

// Makes the prototype of a behaviour that sits on a state. The instance comes from the type
// registry, so a behaviour type must be registered before a controller using it is read.
std::unique_ptr<StateMachineBehaviour> ReadBehaviour(const Node& n) {
  std::string type = n.Name("type");
  const TypeInfo* info = TypeRegistry::Get().Find(type);
  if (!info || !info->IsSubclassOf("StateMachineBehaviour") || !info->factory)
    n.Fail("names \"" + type + "\", which is not a state behaviour type", "type");
  std::unique_ptr<Object> made = info->factory();
  // The static cast relies on the IsSubclassOf test above; without it a document could name an
  // unrelated type and have it treated as a behaviour.
  std::unique_ptr<StateMachineBehaviour> b(static_cast<StateMachineBehaviour*>(made.release()));
  b->set_name(info->SimpleName());
  // Without "fields" the values set by the type's factory stay, as do those of fields the document
  // leaves out.
  if (!n.Has("fields")) return b;
  const Json& fields = n.json()["fields"];
  if (!fields.is_object()) n.Fail("\"fields\" is not an object", "fields");
  for (auto& [key, value] : fields.items()) {
    const FieldInfo* f = info->FindField(key);
    if (!f) n.Fail("has no field \"" + key + "\"", "fields/" + key);
    // A new reader for each field, so an error text belongs to the field that failed.
    FieldReader r;
    if (!f->read(*b, value, r)) n.Fail("field \"" + key + "\": " + r.error, "fields/" + key);
  }
  return b;
}

// Needs the controller's parameters and the names of the layer's states to be complete, as it
// resolves both to indices. stateNames must be in the same order as the layer's states.
AnimatorStateTransition ReadTransition(const Node& t, const AnimatorController& c,
                                       const AnimatorControllerLayer& layer, const Json& stateNames) {
  AnimatorStateTransition out;
  std::string to = t.Name("to");
  out.destination = -1;
  for (size_t s = 0; s < stateNames.size(); ++s)
    if (stateNames[s] == to) out.destination = static_cast<int>(s);
  if (out.destination < 0) t.Fail("goes to \"" + to + "\", which is not a state of layer '" + layer.name + "'", "to");
  t.Get("hasExitTime", out.hasExitTime);
  // The fallback is the struct's own initial value, so the defaults (0.75 here) are kept in one
  // place, the declaration of AnimatorStateTransition.
  out.exitTime = t.Number("exitTime", out.exitTime, 0, kAny);
  out.duration = t.Number("duration", out.duration, 0, kAny);
  t.Get("fixedDuration", out.hasFixedDuration);
  out.offset = t.Number("offset", out.offset, -kAny, kAny);
  t.Get("canTransitionToSelf", out.canTransitionToSelf);
  const Json& conds = t.List("conditions");
  for (size_t i = 0; i < conds.size(); ++i) {
    Node cn(conds[i], t.Child("conditions", i), t.where() + " condition " + std::to_string(i),
            {"parameter", "mode", "threshold"});
    AnimatorCondition cond;
    std::string param = cn.Name("parameter");
    cond.parameter = c.FindParameter(AnimatorStringToHash(param));
    // The lookup goes by hash, so the name is compared as well: a different name that happens to
    // have the same CRC must not be taken for the parameter.
    if (cond.parameter < 0 || c.parameters[static_cast<size_t>(cond.parameter)].name != param)
      cn.Fail("names the parameter \"" + param + "\", which the controller does not have", "parameter");
    const std::string mode = cn.Name("mode");
    const int m = cn.Choice("mode", kModes, "if, ifNot, greater, less, equals or notEqual");
    cond.mode = kModeValues[m];
    cond.threshold = cn.Number("threshold", 0, -kAny, kAny);
    const auto type = c.parameters[static_cast<size_t>(cond.parameter)].type;
    const bool flag = type == AnimatorControllerParameterType::Bool || type == AnimatorControllerParameterType::Trigger;
    // Modes 0 and 1 need a bool or trigger, 2 and 3 a float or int, 4 and 5 an int. So "greater"
    // (2) on a float passes, while "equals" (4) on a float fails, as does "if" (0) on an int.
    const bool fits = m < 2 ? flag : m < 4 ? !flag : type == AnimatorControllerParameterType::Int;
    if (!fits)
      cn.Fail("tests the " + std::string(kParamTypes[type == AnimatorControllerParameterType::Float ? 0
                                                      : type == AnimatorControllerParameterType::Int ? 1
                                                      : type == AnimatorControllerParameterType::Bool ? 2 : 3]) +
                  " parameter \"" + param + "\" with \"" + mode + "\"",
              "mode");
    out.conditions.push_back(cond);
  }
  // Without either, nothing in the document would say when the transition is to happen.
  if (out.conditions.empty() && !out.hasExitTime) t.Fail("needs conditions or an exit time");
  return out;
}

// Reads each layer in passes: names, then states, then transitions. A layer joins the controller
// only once it is complete.
void ReadLayers(const Node& top, AnimatorController& c, DataAssetBuild& b) {
  const Json& layers = top.List("layers");
  if (layers.empty()) top.Fail("needs at least one layer in \"layers\"", "layers");
  std::set<std::string> layerNames;
  for (size_t l = 0; l < layers.size(); ++l) {
    const std::initializer_list<const char*> keys = {"name", "weight", "defaultState", "states", "anyStateTransitions"};
    Node ln(layers[l], top.Child("layers", l), "layer " + std::to_string(l), keys);
    AnimatorControllerLayer layer;
    layer.name = ln.Name("name");
    // The same JSON again, now named by the layer's name for the messages that follow.
    Node lnode(layers[l], top.Child("layers", l), "layer '" + layer.name + "'", keys);
    if (!layerNames.insert(layer.name).second) lnode.Fail("is defined twice", "name");
    layer.defaultWeight = lnode.Number("weight", 1, 0, 1);
    const Json& states = lnode.List("states");
    if (states.empty()) lnode.Fail("needs at least one state in \"states\"", "states");
    // The state names first, so that transitions may go to states further down.
    Json names = Json::array();
    for (size_t s = 0; s < states.size(); ++s) {
      Node sn(states[s], lnode.Child("states", s), lnode.where() + " state " + std::to_string(s),
              {"name", "clip", "speed", "tag", "behaviours", "transitions"});
      std::string name = sn.Name("name");
      // Names must be unique within a layer, because transitions and the default state refer to
      // states by name. Other layers may reuse them.
      for (auto& n : names)
        if (n == name) sn.Fail("'" + name + "' is defined twice", "name");
      names.push_back(name);
    }
    for (size_t s = 0; s < states.size(); ++s) {
      const std::string where = lnode.where() + " state '" + names[s].get<std::string>() + "'";
      Node sn(states[s], lnode.Child("states", s), where, {"name", "clip", "speed", "tag", "behaviours", "transitions"});
      AnimatorState state;
      state.name = names[s].get<std::string>();
      state.nameHash = AnimatorStringToHash(state.name);
      // State "Run" of layer "Base Layer" is hashed as "Base Layer.Run", the form
      // AnimatorStateInfo::IsName accepts beside the short name.
      state.fullPathHash = AnimatorStringToHash(layer.name + "." + state.name);
      sn.Get("tag", state.tag);
      state.tagHash = AnimatorStringToHash(state.tag);
      // Zero and negative speeds are accepted.
      state.speed = sn.Number("speed", 1, -kAny, kAny);
      state.motion = ReadAsset<AnimationClip>(sn, "clip", b, "clip");
      const Json& bl = sn.List("behaviours");
      for (size_t i = 0; i < bl.size(); ++i)
        state.behaviours.push_back(
            ReadBehaviour(Node(bl[i], sn.Child("behaviours", i), where + " behaviour " + std::to_string(i), {"type", "fields"})));
      // Pushed in document order, so index s means the same state in states, names and
      // layer.states. The transition pass and the destinations depend on that.
      layer.states.push_back(std::move(state));
    }
    const std::initializer_list<const char*> tkeys = {"to", "conditions", "hasExitTime", "exitTime", "duration",
                                                      "fixedDuration", "offset", "canTransitionToSelf"};
    for (size_t s = 0; s < states.size(); ++s) {
      // Serves to reach the transitions and build their pointers; the state's keys were already
      // checked above, and each transition gets its own full name for messages.
      Node sn(states[s], lnode.Child("states", s), "", {"name", "clip", "speed", "tag", "behaviours", "transitions"});
      const Json& tl = sn.List("transitions");
      for (size_t i = 0; i < tl.size(); ++i) {
        Node tn(tl[i], sn.Child("transitions", i),
                lnode.where() + " state '" + layer.states[s].name + "' transition " + std::to_string(i), tkeys);
        layer.states[s].transitions.push_back(ReadTransition(tn, c, layer, names));
      }
    }
    // These belong to the layer rather than to a state, but their destinations resolve against the
    // same list of names.
    const Json& any = lnode.List("anyStateTransitions");
    for (size_t i = 0; i < any.size(); ++i) {
      Node tn(any[i], lnode.Child("anyStateTransitions", i), lnode.where() + " any-state transition " + std::to_string(i),
              tkeys);
      layer.anyStateTransitions.push_back(ReadTransition(tn, c, layer, names));
    }
    layer.defaultState = 0;
    if (lnode.Has("defaultState")) {
      std::string d = lnode.Name("defaultState");
      // From here -1 marks "not found yet", so a wrong name is reported instead of falling back to
      // the first state.
      layer.defaultState = -1;
      for (size_t s = 0; s < names.size(); ++s)
        if (names[s] == d) layer.defaultState = static_cast<int>(s);
      if (layer.defaultState < 0) lnode.Fail("has the default state \"" + d + "\", which it does not have", "defaultState");
    }
    c.layers.push_back(std::move(layer));
  }
}

std::unique_ptr<RuntimeAnimatorController> ReadOverride(const Node& top, DataAssetBuild& b) {
  Ref<AnimatorController> base = ReadAsset<AnimatorController>(top, "controller", b, "controller");
  // The base has to be in place before the overrides are read, since SetClip looks the original up
  // among the base's clips.
  auto out = std::make_unique<AnimatorOverrideController>(base.Get());
  const Json& list = top.List("overrides");
  for (size_t i = 0; i < list.size(); ++i) {
    Node n(list[i], top.Child("overrides", i), "override " + std::to_string(i), {"original", "clip"});
    std::string original = n.Name("original");
    Ref<AnimationClip> clip = ReadAsset<AnimationClip>(n, "clip", b, "clip");
    if (b.checking) continue;  // the base's clips are not there to compare with
    // SetClip fails only for an unknown original. An override without a "clip" passes null, which
    // adds no replacement but still has its original name checked.
    if (!out->SetClip(original, clip.Get()))
      n.Fail("names the clip \"" + original + "\", which the controller does not play", "original");
  }
  return out;
}

// Runs a read and turns a Fault into the build's error and pointer, with a null result. Half-built
// assets are freed as the exception unwinds, as they are held by owning locals. Exceptions of
// other types pass through to the caller.
template <class F>
auto Guard(DataAssetBuild& b, F&& read) -> decltype(read()) {
  try {
    return read();
  } catch (const Fault& f) {
    b.error = f.message;
    b.pointer = f.pointer;
  }
  return nullptr;
}

}  // namespace

// An empty object is a valid clip: one second long, not looping, without events.
std::unique_ptr<AnimationClip> ReadAnimationClip(DataAssetBuild& b) {
  return Guard(b, [&]() -> std::unique_ptr<AnimationClip> {
    Node top(b.doc, "", "the clip", {"name", "length", "loop", "events"});
    auto clip = std::make_unique<AnimationClip>();
    std::string name;
    top.Get("name", name);
    clip->set_name(name);
    // Read before the events, whose times are checked against it. The lower bound equals the
    // shortest length a clip plays at, so a length from a document is never stretched by
    // playLength.
    clip->length = top.Number("length", 1, AnimationClip::kMinClipLength, kAny);
    top.Get("loop", clip->isLooping);
    const Json& events = top.List("events");
    for (size_t i = 0; i < events.size(); ++i) {
      Node e(events[i], top.Child("events", i), "event " + std::to_string(i),
             {"time", "functionName", "stringParameter", "floatParameter", "intParameter"});
      AnimationEvent ev;
      // An event may stand exactly at the start or the end: with length 2, times 0 and 2 pass and
      // 2.5 is a fault.
      ev.time = e.Number("time", 0, 0, clip->length);
      ev.functionName = e.Name("functionName");
      e.Get("stringParameter", ev.stringParameter);
      ev.floatParameter = e.Number("floatParameter", 0, -kAny, kAny);
      e.Get("intParameter", ev.intParameter);
      // The document may list events in any order; AddEvent sorts them in.
      clip->AddEvent(std::move(ev));
    }
    return clip;
  });
}

std::unique_ptr<RuntimeAnimatorController> ReadAnimatorController(DataAssetBuild& b) {
  return Guard(b, [&]() -> std::unique_ptr<RuntimeAnimatorController> {
    // The "controller" key alone decides which kind is read. A document with both "controller" and
    // "layers" is therefore read as an override and refused for the unknown key "layers".
    if (b.doc.is_object() && b.doc.contains("controller"))
      return ReadOverride(Node(b.doc, "", "the override controller", {"controller", "overrides"}), b);
    Node top(b.doc, "", "the controller", {"parameters", "layers"});
    auto c = std::make_unique<AnimatorController>();
    // Must come before ReadLayers, whose conditions look their parameters up in c.
    ReadParameters(top, *c);
    ReadLayers(top, *c, b);
    return c;
  });
}

namespace {
// Plain functions returning the common base, so that one function pointer type serves both the
// registration and ParseAnimationAsset.
std::unique_ptr<Object> BuildClip(DataAssetBuild& b) { return ReadAnimationClip(b); }
std::unique_ptr<Object> BuildController(DataAssetBuild& b) { return ReadAnimatorController(b); }
std::unique_ptr<Object> NotAnimation(DataAssetBuild& b) {
  b.error = "not an animation asset kind";
  return nullptr;
}
}  // namespace

// Builds an asset straight from text, choosing the builder by kind. A kind other than clip or
// controller gets a builder that just reports an error, so it fails the same way as a bad
// document.
std::unique_ptr<Object> ParseAnimationAsset(AssetKind kind, std::string_view text, FieldReader& reader,
                                            std::string& error) {
  return BuildDataAssetFromText(text,
                                kind == AssetKind::AnimationClip        ? &BuildClip
                                : kind == AssetKind::AnimatorController ? &BuildController
                                                                        : &NotAnimation,
                                reader, error);
}

// The asset types; bundles build them through the builders registered here.
KESTRA_REGISTER_TYPE(AnimationClip, "AnimationClip", "") {
  RegisterDataAssetBuilder(AssetKind::AnimationClip, &BuildClip, "AnimationClip");
  type.Members({"length", "isLooping", "events"});
}
KESTRA_REGISTER_TYPE(RuntimeAnimatorController, "RuntimeAnimatorController", "") {
  type.Members({"animationClips"});
}
KESTRA_REGISTER_TYPE(AnimatorController, "AnimatorController", "RuntimeAnimatorController") {
  // Registered under the base type's name, because the builder can return either a plain
  // controller or an override controller.
  RegisterDataAssetBuilder(AssetKind::AnimatorController, &BuildController, "RuntimeAnimatorController");
  type.Members({"parameters", "layers"});
}
KESTRA_REGISTER_TYPE(AnimatorOverrideController, "AnimatorOverrideController", "RuntimeAnimatorController") {
  type.Members({"runtimeAnimatorController", "overridesCount"});
}
// ReadBehaviour tests for this registered name as a string, so the two must stay the same.
KESTRA_REGISTER_TYPE(StateMachineBehaviour, "StateMachineBehaviour", "ScriptableObject") {}

}  // namespace engine
