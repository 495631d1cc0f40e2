/*
 * Turns the enter, update and exit calls of animator states into named events, trigger resets and
 * parameter writes on the animator passed in. Events leave through AnimatorAction::TriggerAction,
 * while parameters are addressed by hashes made once from their names. AnimatorSynchronizer is a
 * component instead, and its Awake must run before Update, because it fills the hash lists that
 * Update walks. The second half describes how the records are read and written and which fields
 * the types register.
 */
#include "world/AnimatorBehaviours.h"

#include <cmath>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/RecordFields.h"
#include "engine/core/Random.h"
#include "engine/core/TypeRegistry.h"

namespace Kestra {

// Setting -1 makes the events due again on each entry; with the old time kept, a state that does
// not loop would stay finished after its first visit.
void AnimatorTimelineBehaviour::OnStateEnter(engine::Animator*, const engine::AnimatorStateInfo&, int) {
  for (TimelineEvent& e : timelineEvents) e.triggeredTime = -1;
}

// Each event fires when the state's time has come at least a whole pass past its last firing and has reached
// its time within the pass; one at 1 or later fires at that time and then once a pass.
void AnimatorTimelineBehaviour::OnStateUpdate(engine::Animator* animator, const engine::AnimatorStateInfo& info,
                                              int) {
  const float t = info.normalizedTime;
  for (TimelineEvent& e : timelineEvents) {
    const float tt = e.triggeredTime;
    // Once fired, a state that does not loop is done with it. (At exactly 0, as well: a state that stood
    // still at its start must not fire it a second time when it reaches its end.)
    if (!info.loop && tt >= 0) continue;
    // With -1 this test passes from time 0 on, so a first firing waits only for the next test.
    // After a firing at 0.6 it holds the event back until 1.6.
    if (t - tt < 1) continue;
    // The last firing is rounded up to the start of the following pass: an event at 0.5 that fired
    // at 0.6 is measured from 1, so at 1.6 it stands at 0.6 and fires.
    if (t - (tt > 0 ? std::ceil(tt) : 0.0f) < e.normalizedTime) continue;
    // Stored before the action, so the event is already marked while its listeners run. An event
    // at 1.25 firing at 1.3 keeps 1 and is next due at 2.25; keeping 1.3 would round up to 2 and
    // delay it to 3.25.
    e.triggeredTime = e.normalizedTime >= 1 ? std::floor(t) : t;
    e.action.TriggerAction(animator, info);
  }
}

void AnimatorStateBehaviour::OnStateEnter(engine::Animator* animator, const engine::AnimatorStateInfo& info, int) {
  for (const AnimatorAction& a : enterActions) a.TriggerAction(animator, info);
}

void AnimatorStateBehaviour::OnStateExit(engine::Animator* animator, const engine::AnimatorStateInfo& info, int) {
  for (const AnimatorAction& a : exitActions) a.TriggerAction(animator, info);
}

namespace {
void Hash(const std::vector<std::string>& names, std::vector<int>& out) {
  out.clear();
  for (const std::string& n : names) out.push_back(engine::Animator::StringToHash(n));
}
}  // namespace

// Both lists are hashed on the first call, whichever side asks; names changed after that are not
// picked up.
const std::vector<int>& AnimatorResetBehaviour::Hashes(bool entering) {
  if (!hashed_) {
    Hash(enterResets, enterHashes_);
    Hash(exitResets, exitHashes_);
    hashed_ = true;
  }
  return entering ? enterHashes_ : exitHashes_;
}

void AnimatorResetBehaviour::OnStateEnter(engine::Animator* animator, const engine::AnimatorStateInfo&, int) {
  for (int h : Hashes(true)) animator->ResetTrigger(h);
}

void AnimatorResetBehaviour::OnStateExit(engine::Animator* animator, const engine::AnimatorStateInfo&, int) {
  for (int h : Hashes(false)) animator->ResetTrigger(h);
}

void AnimatorRandomIntBehaviour::Apply(engine::Animator* a, const AnimatorRandomIntParam& r) {
  // An empty list has no valid index to draw. The number drawn is used directly as an index, so
  // three elements need 0 to 2.
  if (r.ranNum.empty()) return;
  a->SetInteger(r.nameHash, r.ranNum[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(r.ranNum.size())))]);
}

// The animator is looked up on the component's own object, and the names are hashed here once; a
// name added to a list later is not copied.
void AnimatorSynchronizer::Awake() {
  own_ = engine::Ref<engine::Animator>(GetComponent<engine::Animator>());
  Hash(booleanParams, boolHashes_);
  Hash(integerParams, intHashes_);
  Hash(floatParams, floatHashes_);
}

void AnimatorSynchronizer::Update() {
  // Both references are resolved again each frame, so a source replaced at run time is used from
  // the next Update, and a missing one just skips the frame.
  engine::Animator* from = source.Get();
  engine::Animator* to = own_.Get();
  if (!from || !to) return;
  for (int h : boolHashes_) to->SetBool(h, from->GetBool(h));
  for (int h : intHashes_) to->SetInteger(h, from->GetInteger(h));
  for (int h : floatHashes_) to->SetFloat(h, from->GetFloat(h));
}

}  // namespace Kestra

namespace engine {
using engine::record::Key;
using engine::record::ReadRecord;
using engine::record::WriteRecord;

// Keys exist for the authored values alone: triggeredTime and nameHash are run-time state and are
// neither written out nor read back.
KESTRA_RECORD_IO(Kestra::AnimatorAction, Key("eventName", v.eventName), Key("eventParam", v.eventParam))
KESTRA_RECORD_IO(Kestra::TimelineEvent, Key("normalizedTime", v.normalizedTime), Key("action", v.action))
KESTRA_RECORD_IO(Kestra::AnimatorRandomIntParam, Key("name", v.name), Key("ranNum", v.ranNum))
template <class V>
bool FieldTraits<Kestra::AnimatorParam<V>>::Read(const Json& j, Kestra::AnimatorParam<V>& out, FieldReader& r) {
  return ReadRecord(j, r, Key("name", out.name), Key("data", out.data));
}
template <class V>
Json FieldTraits<Kestra::AnimatorParam<V>>::Write(const Kestra::AnimatorParam<V>& v, FieldWriter& w) {
  return WriteRecord(w, Key("name", v.name), Key("data", v.data));
}
// The Read and Write templates have their bodies in this file, so other files can link only to the
// instances named here; a record with a new value type needs its own line.
template struct FieldTraits<Kestra::AnimatorParam<bool>>;
template struct FieldTraits<Kestra::AnimatorParam<float>>;
template struct FieldTraits<Kestra::AnimatorParam<int>>;

}  // namespace engine

namespace Kestra {
namespace {
// The two lists are inherited, so &B::enterSets is typed as a pointer to a member of the base
// class. Naming the list type outright saves deducing it from that pointer.
template <class B>
void ParamFields(engine::TypeBuilder<B>& type) {
  using Records = decltype(B::enterSets);
  type.template Field<Records>("enterSets", &B::enterSets).template Field<Records>("exitSets", &B::exitSets);
}
}  // namespace

KESTRA_REGISTER_TYPE(AnimatorTimelineBehaviour, "Kestra.AnimatorTimelineBehaviour", "StateMachineBehaviour") {
  type.Field("timelineEvents", &AnimatorTimelineBehaviour::timelineEvents);
}
KESTRA_REGISTER_TYPE(AnimatorStateBehaviour, "Kestra.AnimatorStateBehaviour", "StateMachineBehaviour") {
  type.Field("enterActions", &AnimatorStateBehaviour::enterActions)
      .Field("exitActions", &AnimatorStateBehaviour::exitActions);
}
KESTRA_REGISTER_TYPE(AnimatorResetBehaviour, "Kestra.AnimatorResetBehaviour", "StateMachineBehaviour") {
  type.Field("enterResets", &AnimatorResetBehaviour::enterResets)
      .Field("exitResets", &AnimatorResetBehaviour::exitResets);
}
KESTRA_REGISTER_TYPE(AnimatorBoolBehaviour, "Kestra.AnimatorBoolBehaviour", "StateMachineBehaviour") { ParamFields(type); }
KESTRA_REGISTER_TYPE(AnimatorFloatBehaviour, "Kestra.AnimatorFloatBehaviour", "StateMachineBehaviour") { ParamFields(type); }
KESTRA_REGISTER_TYPE(AnimatorIntBehaviour, "Kestra.AnimatorIntBehaviour", "StateMachineBehaviour") { ParamFields(type); }
KESTRA_REGISTER_TYPE(AnimatorRandomIntBehaviour, "Kestra.AnimatorRandomIntBehaviour", "StateMachineBehaviour") {
  ParamFields(type);
}
// Uses the same record type as AnimatorBoolBehaviour, so their data has the same shape; they
// differ only in what Apply does with the value.
KESTRA_REGISTER_TYPE(AnimatorTriggerBehaviour, "Kestra.AnimatorTriggerBehaviour", "StateMachineBehaviour") {
  ParamFields(type);
}
KESTRA_REGISTER_TYPE(AnimatorSynchronizer, "Kestra.AnimatorSynchronizer", "ScriptBehaviour") {
  type.Field("source", &AnimatorSynchronizer::source)
      .Field("booleanParams", &AnimatorSynchronizer::booleanParams)
      .Field("integerParams", &AnimatorSynchronizer::integerParams)
      .Field("floatParams", &AnimatorSynchronizer::floatParams);
}

}  // namespace Kestra
