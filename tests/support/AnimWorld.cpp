/*
 * Runs animators in a test world and keeps what they call as lines of text in one process-wide
 * list. Clips and controllers made by a test are owned here, and the reader finds assets among
 * them by name. Reading a controller also adds its state names to a table keyed by hash, through
 * which the recording types turn hashes back into names.
 */
#include "support/AnimWorld.h"

#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace anim_test {

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
std::map<int, std::string>& StateNames() {
  static std::map<int, std::string> names;
  return names;
}

namespace {

// A state that no controller of this test declared has no entry in the table and shows as "?".
std::string NameOf(const engine::AnimatorStateInfo& info) {
  auto it = StateNames().find(info.shortNameHash);
  return it == StateNames().end() ? "?" : it->second;
}

// Two decimals keep the records comparable as text: 0.3499 and 0.35 both read 0.35.
std::string Time(float t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(t));
  return buf;
}

// Records its calls; "updates": false leaves the update calls out.
class RecordingBehaviour : public engine::StateMachineBehaviour {
 public:
  bool updates = true;
  void OnStateEnter(engine::Animator*, const engine::AnimatorStateInfo& info, int layer) override {
    // Layer 0 is left unmarked; entering Run on layer 1 reads "enter Run @1".
    Calls().push_back("enter " + NameOf(info) + (layer ? " @" + std::to_string(layer) : ""));
  }
  void OnStateUpdate(engine::Animator*, const engine::AnimatorStateInfo& info, int) override {
    if (updates) Calls().push_back("update " + NameOf(info) + " " + Time(info.normalizedTime));
  }
  void OnStateExit(engine::Animator*, const engine::AnimatorStateInfo& info, int layer) override {
    Calls().push_back("exit " + NameOf(info) + (layer ? " @" + std::to_string(layer) : ""));
  }
};

class EventRecorder : public engine::ScriptBehaviour, public engine::AnimationEventReceiver {
 public:
  void OnAnimationEvent(const engine::AnimationEvent& e) override {
    Calls().push_back("event " + e.functionName + (e.stringParameter.empty() ? "" : "(" + e.stringParameter + ")") +
                      " in " + NameOf(e.animatorStateInfo));
  }
};

KESTRA_REGISTER_TYPE(RecordingBehaviour, "Test.RecordingBehaviour", "StateMachineBehaviour") {
  type.Field("updates", &RecordingBehaviour::updates);
}
KESTRA_REGISTER_TYPE(EventRecorder, "Test.EventRecorder", "ScriptBehaviour") {}

}  // namespace

void AnimWorld::SetUp() {
  EngineTest::SetUp();
  Calls().clear();
  StateNames().clear();
  // Only the asset name counts here; the other two arguments are ignored. Clips are tried first,
  // so a clip hides a controller of the same name, and an unknown name gives null.
  reader_.assets = [this](const std::string&, const std::string& asset, const engine::TypeInfo*) -> engine::Object* {
    auto it = clips_.find(asset);
    if (it != clips_.end()) return it->second.get();
    for (auto& c : controllers_)
      if (c->name() == asset) return c.get();
    return nullptr;
  };
}

void AnimWorld::TearDown() {
  // The engine goes first, then the controllers, then the clips: the reader hands out raw
  // pointers, so whoever holds one has to go before the owner does.
  EngineTest::TearDown();
  controllers_.clear();
  clips_.clear();
}

engine::AnimationClip* AnimWorld::Clip(const std::string& name, float length, bool loop,
                                       std::vector<std::pair<float, std::string>> events) {
  auto c = std::make_unique<engine::AnimationClip>();
  c->set_name(name);
  c->length = length;
  c->isLooping = loop;
  for (auto& [t, fn] : events) {
    engine::AnimationEvent e;
    e.time = t;
    e.functionName = fn;
    c->AddEvent(e);
  }
  auto* raw = c.get();
  // A name used twice replaces the first clip and ends the life of the pointer returned for it.
  clips_[name] = std::move(c);
  return raw;
}

engine::RuntimeAnimatorController* AnimWorld::Controller(const std::string& json) {
  std::string error;
  std::unique_ptr<engine::Object> o =
      engine::ParseAnimationAsset(engine::AssetKind::AnimatorController, json, reader_, error);
  EXPECT_TRUE(o) << error;
  auto* c = dynamic_cast<engine::RuntimeAnimatorController*>(o.get());
  // Null covers both text that failed to read and an asset of another kind; o still owns whatever
  // there is. Ownership passes to controllers_ only once the cast has worked.
  if (!c) return nullptr;
  o.release();
  controllers_.emplace_back(c);
  if (const engine::AnimatorController* sm = c->stateMachine())
    for (auto& layer : sm->layers)
      for (auto& s : layer.states) StateNames()[s.nameHash] = s.name;
  return c;
}

std::string AnimWorld::ControllerError(const std::string& json) {
  std::string error;
  auto o = engine::ParseAnimationAsset(engine::AssetKind::AnimatorController, json, reader_, error);
  EXPECT_FALSE(o) << "the document read";
  return error;
}

engine::Animator* AnimWorld::MakeAnimator(engine::RuntimeAnimatorController* c, const std::string& name) {
  engine::GameObject* go = engine::GameObject::Create(name);
  auto* a = go->AddComponent<engine::Animator>();
  go->AddComponent("Test.EventRecorder");
  a->set_runtimeAnimatorController(c);
  return a;
}

std::string AnimWorld::Current(engine::Animator* a, int layer) {
  auto it = StateNames().find(a->GetCurrentAnimatorStateInfo(layer).shortNameHash);
  return it == StateNames().end() ? "?" : it->second;
}

std::vector<std::string> AnimWorld::Take() {
  std::vector<std::string> out;
  out.swap(Calls());
  return out;
}

}  // namespace anim_test
