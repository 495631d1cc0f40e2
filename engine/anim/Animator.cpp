/*
 * Runs the enabled animators once a frame and drives each one's state machine. AnimatePass calls
 * Step, which binds or resets if needed and then runs UpdateLayer per layer: queued command, time
 * and clip events, OnStateUpdate, then the end of a fade or a new transition. Play and the
 * CrossFade calls leave a command in the layer, which the next pass picks up. Callbacks may
 * rebind, disable or destroy the animator in mid-pass, so the steps return false once Still fails,
 * and layer references are fetched again after a callback.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {

// The enabled animators, in the order they were enabled. A disabled one leaves a null behind, which the
// pass compacts after it ran, so callbacks may enable, disable and destroy animators freely.
struct AnimatorPass {
  // Entry i is the animator whose passSlot_ is i, or null once that one was disabled or destroyed.
  std::vector<Animator*> list;
  bool running = false;
  // Set when a null was left behind, so that a pass without removals skips the compaction.
  bool dirty = false;
};
// Built on first use, so it does not depend on the order in which static objects are constructed.
AnimatorPass& Pass() {
  static AnimatorPass pass;
  return pass;
}

const char* TypeWord(AnimatorControllerParameterType t) {
  switch (t) {
    case AnimatorControllerParameterType::Float: return "float";
    case AnimatorControllerParameterType::Int: return "int";
    case AnimatorControllerParameterType::Bool: return "bool";
    case AnimatorControllerParameterType::Trigger: return "trigger";
  }
  return "?";
}

// Runs a user callback and logs whatever it throws, so that one failing script stops neither the
// rest of the pass nor the other receivers. The logging happens inside the handler, while the
// exception is still the current one.
template <class F>
void Guarded(const char* where, F&& f) {
  try {
    f();
  } catch (...) {
    Engine::LogCurrentException(where);
  }
}

}  // namespace

Animator::Animator() = default;

// Blanks the entry instead of erasing it: erasing would shift the entries behind it, making their
// passSlot_ wrong and upsetting a pass that is walking the list.
Animator::~Animator() {
  if (passSlot_ >= 0) {
    Pass().list[static_cast<size_t>(passSlot_)] = nullptr;
    Pass().dirty = true;
  }
}

void Animator::OnEnable() {
  BindIfChanged();
  AnimatorPass& p = Pass();
  // Already listed; a second entry would step this animator twice a frame.
  if (passSlot_ >= 0) return;
  passSlot_ = static_cast<int>(p.list.size());
  p.list.push_back(this);
}

void Animator::OnDisable() {
  if (passSlot_ >= 0) {
    Pass().list[static_cast<size_t>(passSlot_)] = nullptr;
    Pass().dirty = true;
    passSlot_ = -1;
  }
  // The reset waits for the next Step. Until then the flag also makes Still fail, which stops a
  // pass of this animator that is under way.
  needsReset_ = true;
}

void Animator::AnimatePass() {
  AnimatorPass& p = Pass();
  if (p.list.empty()) return;
  const float dt = Time::deltaTime();
  p.running = true;
  // Animators enabled during the pass wait for the next one.
  const size_t n = p.list.size();
  // Goes by index and reads the list anew each time, because a callback that enables an animator
  // may make the vector reallocate.
  for (size_t i = 0; i < n; ++i)
    if (Animator* a = p.list[i]) a->Step(dt);
  p.running = false;
  if (p.dirty) {
    // Closes the gaps while keeping the order, and renumbers the survivors: in {A, null, C}, C
    // moves from entry 2 to 1 and its passSlot_ becomes 1.
    size_t w = 0;
    for (Animator* a : p.list)
      if (a) {
        a->passSlot_ = static_cast<int>(w);
        p.list[w++] = a;
      }
    p.list.resize(w);
    p.dirty = false;
  }
}

void Animator::set_runtimeAnimatorController(RuntimeAnimatorController* c) {
  controller = Ref<RuntimeAnimatorController>(c);
  Bind();
}

bool Animator::BindIfChanged() {
  RuntimeAnimatorController* c = controller.Get();
  // Three things count as a change: another controller, a bound state machine that was destroyed
  // (its weak reference then no longer equals machine_), and the same controller now giving a
  // different state machine.
  if (c == bound_.Get() && machine_ == boundMachine_.Get() && (!c || c->stateMachine() == machine_)) return false;
  Bind();
  return true;
}

void Animator::Awake() { BindIfChanged(); }

// Rebuilds everything derived from the controller. params_, layers_ and the per-state lists keep
// the order of the state machine's own arrays, because transitions, conditions and slots refer to
// them by index.
void Animator::Bind() {
  bound_ = controller;
  machine_ = controller ? controller->stateMachine() : nullptr;
  // The cast is there because the reference takes a non-const pointer; the state machine is not
  // modified through it.
  boundMachine_ = Ref<AnimatorController>(const_cast<AnimatorController*>(machine_));
  // Bind ends by clearing needsReset_ when there is a state machine, so this number is what tells
  // a running callback loop that its indices are out of date.
  ++generation_;
  params_.clear();
  layers_.clear();
  // A behaviour may be swapping the controller from inside its own callback. Freeing it here would
  // destroy the object whose method is still running, so Step frees it later.
  if (inStep_ > 0)
    for (auto& b : behaviours_) retired_.push_back(std::move(b));
  behaviours_.clear();
  needsReset_ = true;
  // Without a state machine there are no layers or parameters, and needsReset_ stays set.
  if (!machine_) return;
  for (const auto& p : machine_->parameters)
    params_.push_back({p.nameHash, p.type, p.defaultFloat, p.defaultInt, p.defaultBool});
  layers_.resize(machine_->layers.size());
  for (size_t l = 0; l < layers_.size(); ++l) {
    const auto& states = machine_->layers[l].states;
    layers_[l].stateBehaviours.resize(states.size());
    // Each animator gets its own copies, so data kept in a behaviour is not shared between
    // animators using the same controller. A behaviour whose Clone gives null is left out.
    for (size_t s = 0; s < states.size(); ++s)
      for (const auto& proto : states[s].behaviours)
        if (auto copy = proto->Clone()) {
          layers_[l].stateBehaviours[s].push_back(static_cast<int>(behaviours_.size()));
          behaviours_.push_back(std::move(copy));
        }
  }
  RefreshClips();
  ResetState();
}

// Looks up the clip each state really plays, after the controller's overrides. Slots and times are
// left alone, so a clip can be exchanged while its state goes on playing at the same normalised
// time.
void Animator::RefreshClips() {
  clipsVersion_ = controller ? controller->clipsVersion() : 0;
  for (size_t l = 0; l < layers_.size(); ++l) {
    const auto& states = machine_->layers[l].states;
    layers_[l].clips.resize(states.size());
    for (size_t s = 0; s < states.size(); ++s)
      layers_[l].clips[s] = Ref<AnimationClip>(controller->Effective(states[s].motion.Get()));
  }
}

// Puts parameters, layers and weights back to their defaults and drops queued commands. No
// OnStateExit is raised, and the behaviour copies live on with whatever data they hold.
void Animator::ResetState() {
  needsReset_ = false;
  if (!machine_) return;
  for (size_t i = 0; i < params_.size(); ++i) {
    const auto& p = machine_->parameters[i];
    params_[i].f = p.defaultFloat;
    params_[i].i = p.defaultInt;
    params_[i].b = p.defaultBool;
  }
  for (size_t l = 0; l < layers_.size(); ++l) {
    Layer& layer = layers_[l];
    layer.current = layer.next = Slot{};
    layer.inTransition = false;
    layer.elapsed = layer.duration = 0;
    // The base layer has weight 1 whatever default the asset gives it.
    layer.weight = l == 0 ? 1.0f : machine_->layers[l].defaultWeight;
    layer.command = Command{};
  }
}

// Only marks the reset, so parameters set or states asked for between this call and the next pass
// are overwritten by it.
void Animator::Rebind() { needsReset_ = true; }

// ---- parameters ----

Animator::Param* Animator::FindParam(int hash, AnimatorControllerParameterType type, const std::string* name,
                                     const char* op) {
  // Casting the const away is sound because this overload runs on a non-const animator, whose
  // params_ are not const either.
  return const_cast<Param*>(static_cast<const Animator*>(this)->FindParam(hash, type, name, op));
}

// The first parameter with the hash decides: if its type differs, the search ends with a warning.
// The name serves the message only; callers that have just a hash pass null.
const Animator::Param* Animator::FindParam(int hash, AnimatorControllerParameterType type,
                                           const std::string* name, const char* op) const {
  for (const Param& p : params_) {
    if (p.hash != hash) continue;
    if (p.type == type) return &p;
    Debug::LogWarning(std::string("Animator.") + op + ": the parameter " +
                      (name ? "'" + *name + "'" : "with hash " + std::to_string(hash)) + " is a " + TypeWord(p.type) +
                      ", not a " + TypeWord(type) + " (" + this->name() + ")");
    return nullptr;
  }
  Debug::LogWarning(std::string("Animator.") + op + ": the parameter " +
                    (name ? "'" + *name + "'" : "with hash " + std::to_string(hash)) + " does not exist (" +
                    this->name() + ")");
  return nullptr;
}

void Animator::SetFloat(int hash, float v, const std::string* name) {
  if (Param* p = FindParam(hash, AnimatorControllerParameterType::Float, name, "SetFloat")) p->f = v;
}
void Animator::SetInteger(int hash, int v, const std::string* name) {
  if (Param* p = FindParam(hash, AnimatorControllerParameterType::Int, name, "SetInteger")) p->i = v;
}
void Animator::SetBool(int hash, bool v, const std::string* name) {
  if (Param* p = FindParam(hash, AnimatorControllerParameterType::Bool, name, "SetBool")) p->b = v;
}
void Animator::SetTriggerValue(int hash, bool v, const std::string* name) {
  if (Param* p = FindParam(hash, AnimatorControllerParameterType::Trigger, name, v ? "SetTrigger" : "ResetTrigger"))
    p->b = v;
}
float Animator::GetFloat(int hash, const std::string* name) const {
  const Param* p = FindParam(hash, AnimatorControllerParameterType::Float, name, "GetFloat");
  return p ? p->f : 0.0f;
}
int Animator::GetInteger(int hash, const std::string* name) const {
  const Param* p = FindParam(hash, AnimatorControllerParameterType::Int, name, "GetInteger");
  return p ? p->i : 0;
}
bool Animator::GetBool(int hash, const std::string* name) const {
  // Looked up here first because FindParam would warn about a trigger and return null. Reading
  // does not consume the trigger; StartTransition does.
  for (const Param& p : params_)  // a trigger reads as a bool, as the engine does
    if (p.hash == hash && p.type == AnimatorControllerParameterType::Trigger) return p.b;
  const Param* p = FindParam(hash, AnimatorControllerParameterType::Bool, name, "GetBool");
  return p ? p->b : false;
}

AnimatorControllerParameter Animator::GetParameter(int index) const {
  if (!machine_ || index < 0 || index >= parameterCount()) return {};
  return machine_->parameters[static_cast<size_t>(index)];
}

// ---- commands ----

void Animator::Queue(int stateHash, const std::string* name, int layer, Command c, const char* op) {
  // Resolves the state now but leaves the move to the next pass. A layer holds one command, so of
  // several calls before that pass the last valid one wins; a call for an unknown state leaves an
  // earlier command in place.
  int found = -1, state = -1;
  if (machine_) {
    if (layer >= 0) {
      found = layer;
      state = machine_->FindState(layer, stateHash);
    } else {
      // The condition on state ends the search at the first layer that has the state.
      for (int l = 0; l < layerCount() && state < 0; ++l)
        if ((state = machine_->FindState(l, stateHash)) >= 0) found = l;
    }
  }
  if (state < 0) {
    Debug::LogWarning(std::string("Animator.") + op + ": the state " +
                      (name ? "'" + *name + "'" : "with hash " + std::to_string(stateHash)) + " is not in " +
                      (layer >= 0 ? "layer " + std::to_string(layer) : std::string("any layer")) + " (" +
                      this->name() + ")");
    return;
  }
  c.active = true;
  c.state = state;
  layers_[static_cast<size_t>(found)].command = c;
}

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
  // The braces fill Command in field order: active, fade, fixedDuration, state, duration, time.
  // Queue sets active and state itself.
  Queue(StringToHash(stateName), &stateName, layer, {false, false, false, -1, 0, normalizedTime}, "Play");
}
void Animator::Play(int stateHash, int layer, float normalizedTime) {
  Queue(stateHash, nullptr, layer, {false, false, false, -1, 0, normalizedTime}, "Play");
}
void Animator::CrossFade(const std::string& stateName, float d, int layer, float offset) {
  Queue(StringToHash(stateName), &stateName, layer, {false, true, false, -1, d, offset}, "CrossFade");
}
void Animator::CrossFade(int stateHash, float d, int layer, float offset) {
  Queue(stateHash, nullptr, layer, {false, true, false, -1, d, offset}, "CrossFade");
}
void Animator::CrossFadeInFixedTime(const std::string& stateName, float s, int layer, float offset) {
  Queue(StringToHash(stateName), &stateName, layer, {false, true, true, -1, s, offset}, "CrossFadeInFixedTime");
}
void Animator::CrossFadeInFixedTime(int stateHash, float s, int layer, float offset) {
  Queue(stateHash, nullptr, layer, {false, true, true, -1, s, offset}, "CrossFadeInFixedTime");
}

// ---- state info ----

const AnimatorState& Animator::StateAt(int index, int state) const {
  return machine_->layers[static_cast<size_t>(index)].states[static_cast<size_t>(state)];
}

// A 2 s clip at state speed 0.5 lasts 4 s, and a state without a clip counts as 1 s long. At speed
// 0 the length is infinite, which BeginFade turns into an immediate change. The animator's own
// speed is not included.
float Animator::StateLength(int index, int state) const {
  const AnimationClip* clip = layers_[static_cast<size_t>(index)].clips[static_cast<size_t>(state)].Get();
  float len = clip ? clip->playLength() : 1.0f;
  float sp = std::fabs(StateAt(index, state).speed);
  return sp > 0 ? len / sp : std::numeric_limits<float>::infinity();
}

AnimatorStateInfo Animator::Info(int index, const Slot& slot) const {
  AnimatorStateInfo info;
  // The layer has not entered a state yet, as before the first pass after a bind or reset.
  if (slot.state < 0) return info;
  const AnimatorState& s = StateAt(index, slot.state);
  const AnimationClip* clip = layers_[static_cast<size_t>(index)].clips[static_cast<size_t>(slot.state)].Get();
  info.fullPathHash = s.fullPathHash;
  info.shortNameHash = s.nameHash;
  info.tagHash = s.tagHash;
  info.normalizedTime = slot.time;
  info.length = StateLength(index, slot.state);
  info.speed = s.speed;
  info.speedMultiplier = speed_;
  info.loop = clip && clip->isLooping;
  return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  return Info(layer, layers_[static_cast<size_t>(layer)].current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  // Outside a fade the next slot is empty, so the caller gets the default info.
  if (layer < 0 || layer >= layerCount() || !layers_[static_cast<size_t>(layer)].inTransition) return {};
  return Info(layer, layers_[static_cast<size_t>(layer)].next);
}

bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < layerCount() && layers_[static_cast<size_t>(layer)].inTransition;
}

bool Animator::HasState(int layer, int stateHash) const { return machine_ && machine_->FindState(layer, stateHash) >= 0; }

int Animator::GetLayerIndex(const std::string& layerName) const {
  for (int l = 0; machine_ && l < layerCount(); ++l)
    if (machine_->layers[static_cast<size_t>(l)].name == layerName) return l;
  return -1;
}

std::string Animator::GetLayerName(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  return machine_->layers[static_cast<size_t>(layer)].name;
}

float Animator::GetLayerWeight(int layer) const {
  return layer >= 0 && layer < layerCount() ? layers_[static_cast<size_t>(layer)].weight : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (layer > 0 && layer < layerCount()) layers_[static_cast<size_t>(layer)].weight = weight;  // the base stays 1
}

// ---- the pass ----

void Animator::Step(float deltaTime) {
  // The order matters: a bind may replace the layers, the clips are looked up for those layers,
  // and the reset has to come before any layer advances.
  BindIfChanged();  // a new controller, or the old one destroyed
  if (!machine_) return;
  if (controller->clipsVersion() != clipsVersion_) RefreshClips();
  if (needsReset_) ResetState();
  const float dt = deltaTime * speed_;
  // Lets the lines after the loop find out whether a callback destroyed this animator.
  Ref<Animator> self(this);
  // A counter rather than a flag, because a callback may call Step again. Retired behaviours are
  // freed when the outermost call ends, since an outer one may still be running one of them.
  ++inStep_;
  bool alive = true;
  for (int l = 0; l < layerCount() && alive; ++l) alive = UpdateLayer(l, dt);
  // Has to come before the counter is touched: after destruction no member may be used.
  if (!self) return;
  if (--inStep_ == 0) retired_.clear();
}

// The reference is tested first, as the other operands read members. Disabling and Rebind show up
// through needsReset_, a bind through the generation, and a destroyed or changed controller
// through the last two tests.
bool Animator::Still(const Ref<Animator>& self, uint64_t generation) const {
  return self && generation == generation_ && !needsReset_ && controller && machine_ == controller->stateMachine();
}

// Calls one kind of callback on each behaviour of a state. The check comes before every access to
// layers_, and once more after the last callback, so true means the caller may go on.
bool Animator::Notify(int index, int state, Callback which, const AnimatorStateInfo& info) {
  Ref<Animator> self(this);
  const uint64_t generation = generation_;
  for (size_t k = 0;; ++k) {
    if (!Still(self, generation)) return false;
    const auto& list = layers_[static_cast<size_t>(index)].stateBehaviours[static_cast<size_t>(state)];
    if (k >= list.size()) return true;
    StateMachineBehaviour* b = behaviours_[static_cast<size_t>(list[k])].get();
    switch (which) {
      case Callback::Enter:
        Guarded("StateMachineBehaviour.OnStateEnter", [&] { b->OnStateEnter(this, info, index); });
        break;
      case Callback::Update:
        Guarded("StateMachineBehaviour.OnStateUpdate", [&] { b->OnStateUpdate(this, info, index); });
        break;
      case Callback::Exit:
        Guarded("StateMachineBehaviour.OnStateExit", [&] { b->OnStateExit(this, info, index); });
        break;
    }
  }
}

// Fills the slot before the callback, so OnStateEnter already sees the new state through the
// animator. The slot may no longer exist when this returns false.
bool Animator::Enter(int index, Slot& slot, int state, float time) {
  slot.state = state;
  slot.time = time;
  slot.fresh = true;
  slot.entered = true;
  return Notify(index, state, Callback::Enter, Info(index, slot));
}

bool Animator::Exit(int index, const Slot& slot) { return Notify(index, slot.state, Callback::Exit, Info(index, slot)); }

// The destination becomes current before the source's OnStateExit runs, so that callback sees the
// layer after the change. The source is copied first because its slot is overwritten.
bool Animator::EndTransition(int index) {
  Layer& layer = layers_[static_cast<size_t>(index)];
  Slot from = layer.current;
  layer.current = layer.next;
  layer.next = Slot{};
  layer.inTransition = false;
  layer.elapsed = layer.duration = 0;
  return Exit(index, from);
}

// The fade is marked as running before the destination enters, so OnStateEnter finds
// IsInTransition true.
bool Animator::BeginFade(int index, int state, float seconds, float offset) {
  Layer& layer = layers_[static_cast<size_t>(index)];
  layer.inTransition = true;
  layer.elapsed = 0;
  // Negative, infinite and NaN durations all become 0, which ends the fade within this call.
  layer.duration = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
  if (!Enter(index, layer.next, state, offset)) return false;
  Layer& now = layers_[static_cast<size_t>(index)];
  if (now.duration <= 0 && now.inTransition) return EndTransition(index);
  return true;
}

bool Animator::ApplyCommand(int index) {
  Layer& layer = layers_[static_cast<size_t>(index)];
  const Command c = layer.command;
  // Cleared before any callback, so a Play made from OnStateEnter or OnStateExit is kept for the
  // next pass.
  layer.command = Command{};
  const float start = c.time == kKeepTime ? 0.0f : c.time;
  if (layer.current.state < 0) return Enter(index, layer.current, c.state, start);  // start right there
  // A fade still running is finished first: its source exits and its destination becomes the state
  // to leave.
  if (layer.inTransition && !EndTransition(index)) return false;
  Layer& now = layers_[static_cast<size_t>(index)];
  if (!c.fade) {
    // With an explicit time the playing state is restarted instead, and gets both OnStateEnter and
    // OnStateExit.
    if (c.time == kKeepTime && c.state == now.current.state) return true;
    const Slot from = now.current;
    if (!Enter(index, now.current, c.state, start)) return false;
    return Exit(index, from);
  }
  // CrossFade with 0.25 from a state lasting 2 s fades over 0.5 s.
  const float seconds = c.fixedDuration ? c.duration : c.duration * StateLength(index, now.current.state);
  return BeginFade(index, c.state, seconds, start);
}

void Animator::Advance(int index, Slot& slot, float dt, bool& alive) {
  const AnimationClip* clip = layers_[static_cast<size_t>(index)].clips[static_cast<size_t>(slot.state)].Get();
  const float len = clip ? clip->playLength() : 1.0f;
  const float from = slot.time;
  // Time counts in clip lengths: 0.1 s of a 2 s clip at state speed 0.5 adds 0.1 * 0.5 / 2 =
  // 0.025. A negative speed runs it backwards.
  slot.time = from + dt * StateAt(index, slot.state).speed / len;
  const bool withStart = slot.fresh;
  slot.fresh = false;
  if (alive && clip && !clip->events().empty()) alive = RaiseClipEvents(index, slot, from, slot.time, withStart);
}

// The events a clip passed over between two times (in clip lengths, counting loops), in playing order: each
// pass of the clip raises each of its events once. A clip that does not loop holds at its end.
bool Animator::RaiseClipEvents(int index, const Slot& slot, float from, float to, bool withStart) {
  const AnimationClip* clip = layers_[static_cast<size_t>(index)].clips[static_cast<size_t>(slot.state)].Get();
  const bool loop = clip->isLooping;
  double a = from, b = to;
  // Once a step lies wholly past the end both times clamp to 1, so a held clip does not repeat its
  // last events.
  if (!loop) {
    a = std::clamp(a, 0.0, 1.0);
    b = std::clamp(b, 0.0, 1.0);
  }
  if ((a == b && !withStart) || !std::isfinite(a) || !std::isfinite(b)) return true;
  const bool forward = b >= a;
  double first = loop ? std::floor(std::min(a, b)) : 0, last = loop ? std::floor(std::max(a, b)) : 0;
  // A step from 0 to 40 covers passes 0 to 40; forwards, first becomes 25, leaving the 16 passes
  // 25 to 40.
  if (last - first >= kMaxEventPasses) {  // only the passes played last
    if (forward)
      first = last - kMaxEventPasses + 1;
    else
      last = first + kMaxEventPasses - 1;
  }
  Ref<Animator> self(this);
  const uint64_t generation = generation_;
  // A callback may destroy the clip, whose event list the loop reads; the check below stops in
  // that case.
  Ref<AnimationClip> keep(const_cast<AnimationClip*>(clip));
  const size_t n = clip->events().size();
  const double len = clip->playLength();
  for (double pass = forward ? first : last; forward ? pass <= last : pass >= first; pass += forward ? 1 : -1) {
    for (size_t k = 0; k < n; ++k) {
      const AnimationEvent& ev = clip->events()[forward ? k : n - 1 - k];
      // An event placed after the clip's end counts as being at the end.
      const double p = pass + std::min(1.0, ev.time / len);
      // The start is left out and the end included, so an event exactly on the border of two steps
      // is raised once. From 0.9 to 2.1, an event at half the clip gives 0.5, 1.5 and 2.5, and
      // just 1.5 is raised. A slot that has just entered includes its start too.
      const bool inside = forward ? (p > a || (withStart && p == a)) && p <= b
                                  : (p < a || (withStart && p == a)) && p >= b;
      if (!inside) continue;
      // A copy, so the clip's own event is not filled with this animator's data.
      AnimationEvent out = ev;
      out.animatorStateInfo = Info(index, slot);
      out.animationClip = clip;
      out.animator = this;
      // Every component of the object that takes events, in component order.
      for (size_t c = 0;; ++c) {
        if (!Still(self, generation) || !keep) return false;
        // Fetched again for each receiver, because a handler may add or remove components.
        const auto& comps = gameObject()->components();
        if (c >= comps.size()) break;
        if (auto* r = dynamic_cast<AnimationEventReceiver*>(comps[c].get()))
          Guarded("AnimationEvent", [&] { r->OnAnimationEvent(out); });
      }
    }
  }
  return Still(self, generation);
}

// All conditions must hold, so a transition without any depends on its exit time alone.
bool Animator::ConditionsHold(const AnimatorStateTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    const Param& p = params_[static_cast<size_t>(c.parameter)];
    const float v = p.type == AnimatorControllerParameterType::Float ? p.f : static_cast<float>(p.i);
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If: ok = p.b; break;
      case AnimatorConditionMode::IfNot: ok = !p.b; break;
      case AnimatorConditionMode::Greater: ok = v > c.threshold; break;
      case AnimatorConditionMode::Less: ok = v < c.threshold; break;
      // The threshold is cut to a whole number: 2.7 compares as 2.
      case AnimatorConditionMode::Equals: ok = p.i == static_cast<int>(c.threshold); break;
      case AnimatorConditionMode::NotEqual: ok = p.i != static_cast<int>(c.threshold); break;
    }
    if (!ok) return false;
  }
  return true;
}

// A looping state reaches an exit time below 1 in every pass, one of 1 or more once; a state that does not
// loop holds at its end, so from its exit time on it stays ready to leave.
bool Animator::ExitTimeCame(const AnimatorStateTransition& t, const Layer& layer, float from) const {
  if (!t.hasExitTime) return true;
  const float to = layer.current.time;
  const AnimationClip* clip = layer.clips[static_cast<size_t>(layer.current.state)].Get();
  const bool loop = clip && clip->isLooping;
  if (!loop) return to >= t.exitTime;
  if (t.exitTime >= 1) return from < t.exitTime && to >= t.exitTime;
  // Counts the exit points passed. With exit time 0.75, a step from 1.7 to 1.8 goes from
  // floor(0.95) = 0 to floor(1.05) = 1 and is ready; from 1.8 to 1.9 both give 1. The last test
  // rules out crossings at times before the first exit point.
  return std::floor(to - t.exitTime) > std::floor(from - t.exitTime) && to >= t.exitTime;
}

// Transitions from any state come before the state's own, and within each list the first match
// wins. The layer must be an element of layers_, since its index is worked out from its address.
const AnimatorStateTransition* Animator::PickTransition(const Layer& layer, float from) const {
  const size_t index = static_cast<size_t>(&layer - layers_.data());
  const AnimatorControllerLayer& def = machine_->layers[index];
  for (const auto& t : def.anyStateTransitions) {
    if (!t.canTransitionToSelf && t.destination == layer.current.state) continue;
    if (ConditionsHold(t) && ExitTimeCame(t, layer, from)) return &t;
  }
  for (const auto& t : def.states[static_cast<size_t>(layer.current.state)].transitions)
    if (ConditionsHold(t) && ExitTimeCame(t, layer, from)) return &t;
  return nullptr;
}

bool Animator::StartTransition(int index, const AnimatorStateTransition& t) {
  // Triggers are consumed before BeginFade, so one set again from OnStateEnter stays set for a
  // later transition.
  for (const AnimatorCondition& c : t.conditions) {
    Param& p = params_[static_cast<size_t>(c.parameter)];
    if (p.type == AnimatorControllerParameterType::Trigger) p.b = false;
  }
  const int source = layers_[static_cast<size_t>(index)].current.state;
  const float seconds = t.hasFixedDuration ? t.duration : t.duration * StateLength(index, source);
  return BeginFade(index, t.destination, seconds, t.offset);
}

bool Animator::UpdateLayer(int index, float dt) {
  Layer* layer = &layers_[static_cast<size_t>(index)];
  // A state entered further down is marked again, which keeps OnStateUpdate from it for the rest
  // of this pass.
  layer->current.entered = layer->next.entered = false;
  bool alive = true;
  // A state entered here still advances by this pass's time, whereas one entered by a transition
  // at the end of the pass first advances in the next.
  if (layer->command.active)
    alive = ApplyCommand(index);
  else if (layer->current.state < 0)
    alive = Enter(index, layer->current, machine_->layers[static_cast<size_t>(index)].defaultState, 0);
  if (!alive) return false;
  layer = &layers_[static_cast<size_t>(index)];
  // Kept because the exit time test needs the whole stretch this step covered.
  const float from = layer->current.time;
  Advance(index, layer->current, dt, alive);
  if (layer->inTransition) {
    Advance(index, layer->next, dt, alive);
    // The absolute value lets a fade finish when the animator runs backwards.
    layer->elapsed += std::fabs(dt);
  }
  if (!alive) return false;
  // During a fade both states are updated, the source first.
  for (int which = 0; which < 2; ++which) {
    const Slot& slot = which == 0 ? layer->current : layer->next;
    if (slot.state < 0 || slot.entered || (which == 1 && !layer->inTransition)) continue;
    if (!Notify(index, slot.state, Callback::Update, Info(index, slot))) return false;
    layer = &layers_[static_cast<size_t>(index)];
  }
  if (layer->command.active) return true;  // a behaviour asked for a state: that goes first, next pass
  // While a fade runs no transition is looked for, so only a command can cut it short. A 0.25 s
  // fade at 0.1 s a pass reaches 0.1, 0.2 and 0.3 and ends in the third pass.
  if (layer->inTransition) return layer->elapsed >= layer->duration ? EndTransition(index) : true;
  // At most one transition starts per layer and pass, even when it has no duration.
  if (const AnimatorStateTransition* t = PickTransition(*layer, from)) return StartTransition(index, *t);
  return true;
}

// The animation pass joins the player loop with the type.
KESTRA_REGISTER_TYPE(Animator, "Animator", "Behaviour") {
  Engine::AddUpdateSystem(&Animator::AnimatePass);
  // Bound to the plain member, so setting the field does not bind by itself; BindIfChanged notices
  // it later.
  type.Field("runtimeAnimatorController", &Animator::controller);
  type.Methods({"Play", "CrossFade", "CrossFadeInFixedTime", "SetFloat", "SetInteger", "SetBool", "SetTrigger",
                "ResetTrigger", "GetFloat", "GetInteger", "GetBool", "GetCurrentAnimatorStateInfo",
                "GetNextAnimatorStateInfo", "IsInTransition", "GetBehaviours"});
  type.Members({"speed"});
}

}  // namespace engine
