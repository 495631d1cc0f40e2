/*
 * Checks the order in which script callbacks run as objects are created, switched, destroyed and
 * stepped through frames, along with frame hooks, references to destroyed objects and lookups.
 * Recorder components append each callback to one global list; a test acts, runs frames, and
 * compares what Take returns. Take also empties the list, so it must be called before a step whose
 * calls are to be seen alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/scene/SceneManager.h"
#include "support/EngineFixture.h"

namespace {

// Shared by all recorders, so the entries show the order between components as well as within one.
std::vector<std::string> g_calls;

// Logs each callback under its label. The label is read at the time of the call, and AddComponent
// runs Awake and OnEnable before it returns, so those two are logged as "r" even for a component
// that is renamed right after.
class Recorder : public engine::ScriptBehaviour {
 public:
  std::string label = "r";
  void Awake() override { g_calls.push_back(label + ".Awake"); }
  void OnEnable() override { g_calls.push_back(label + ".OnEnable"); }
  void Start() override { g_calls.push_back(label + ".Start"); }
  void Update() override {
    // The entry is written before onUpdate runs, so whatever the handler triggers comes after it
    // in the list.
    g_calls.push_back(label + ".Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override { g_calls.push_back(label + ".LateUpdate"); }
  void OnDisable() override { g_calls.push_back(label + ".OnDisable"); }
  void OnDestroy() override { g_calls.push_back(label + ".OnDestroy"); }
  std::function<void(Recorder&)> onUpdate;
};

class Thrower : public engine::ScriptBehaviour {
 public:
  void Update() override { throw std::runtime_error("boom in update"); }
};

// The names given here are what AddComponent and GetComponent accept as strings. The base name
// lets a search for ScriptBehaviour find a Recorder too.
KESTRA_REGISTER_TYPE(Recorder, "Tests.Recorder", "ScriptBehaviour") { type.Field("label", &Recorder::label); }
KESTRA_REGISTER_TYPE(Thrower, "Tests.Thrower", "ScriptBehaviour") {}

using kestra_test::EngineTest;
using Calls = std::vector<std::string>;

class LifecycleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_calls.clear();
  }
  // Returns the calls since the last Take and forgets them.
  Calls Take() {
    Calls c = g_calls;
    g_calls.clear();
    return c;
  }
};

struct SequenceCase {
  const char* name;
  std::function<void(engine::GameObject*&)> act;
  Calls expected;
};

TEST_F(LifecycleTest, CallbackSequences) {
  std::vector<SequenceCase> cases = {
      {"create then one frame",
       [](engine::GameObject*&) {},
       {"r.Start", "r.Update", "r.LateUpdate"}},
      {"deactivate",
       [](engine::GameObject*& go) { go->SetActive(false); },
       {"r.OnDisable"}},
      {"deactivate and reactivate",
       [](engine::GameObject*& go) {
         go->SetActive(false);
         go->SetActive(true);
       },
       {"r.OnDisable", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}},
      {"destroy immediate",
       [](engine::GameObject*& go) { engine::Object::DestroyImmediate(go); },
       {"r.OnDisable", "r.OnDestroy"}},
      {"deferred destroy: the frame runs, then the object goes",
       [](engine::GameObject*& go) { engine::Object::Destroy(go); },
       {"r.Start", "r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}},
      {"disable the component",
       [](engine::GameObject*& go) { go->GetComponent<Recorder>()->set_enabled(false); },
       {"r.OnDisable"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::GameObject* go = engine::GameObject::Create("obj");
    // After the action the raw pointer may point to a destroyed object. The Ref reads null in that
    // case, so it decides below whether there is still something to clean up.
    engine::Ref<engine::GameObject> keep(go);
    go->AddComponent<Recorder>();
    EXPECT_EQ(Take(), (Calls{"r.Awake", "r.OnEnable"}));
    Calls got;
    c.act(go);
    // Start waits for the first frame in which the component is active. A component switched off
    // before this frame therefore gets neither Start nor Update.
    Frames(1);
    got = Take();
    // The Start of the reactivated case comes in the frame: it never ran before.
    EXPECT_EQ(got, c.expected);
    if (keep) engine::Object::DestroyImmediate(keep.Get());
    // Drops the callbacks of the clean-up, which would otherwise appear in the next case.
    Take();
  }
}

TEST_F(LifecycleTest, InactiveObjectWakesOnFirstActivation) {
  engine::GameObject* go = engine::GameObject::Create("obj");
  go->SetActive(false);
  // A component added to an inactive object stays asleep: even Awake waits for the activation, and
  // passing frames do not change that.
  go->AddComponent<Recorder>();
  EXPECT_TRUE(Take().empty());
  Frames(1);
  EXPECT_TRUE(Take().empty());
  go->SetActive(true);
  EXPECT_EQ(Take(), (Calls{"r.Awake", "r.OnEnable"}));
}

TEST_F(LifecycleTest, ComponentAddedMidFrameStartsOnceBeforeItsFirstUpdate) {
  engine::GameObject* go = engine::GameObject::Create("obj");
  auto* a = go->AddComponent<Recorder>();
  a->label = "a";
  Frames(1);
  int added = 0;
  a->onUpdate = [&](Recorder& self) {
    // Only the first Update adds a component; without the counter each frame would add one more.
    if (added++ == 0) {
      auto* b = self.gameObject()->AddComponent<Recorder>();
      b->label = "b";
    }
  };
  Take();
  Frames(1);
  // The new component wakes at once, still labelled "r", but takes no further part in this frame:
  // it has no Start, Update or LateUpdate before the next one.
  EXPECT_EQ(Take(), (Calls{"a.Update", "r.Awake", "r.OnEnable", "a.LateUpdate"}));
  Frames(2);
  Calls c = Take();
  EXPECT_EQ(std::count(c.begin(), c.end(), "b.Start"), 1);
  auto start = std::find(c.begin(), c.end(), "b.Start");
  auto update = std::find(c.begin(), c.end(), "b.Update");
  EXPECT_LT(start - c.begin(), update - c.begin());
}

TEST_F(LifecycleTest, ExceptionInOneComponentIsLoggedAndTheFrameGoesOn) {
  engine::GameObject* go = engine::GameObject::Create("obj");
  go->AddComponent<Thrower>();
  go->AddComponent<Recorder>();
  Take();
  // The exception ends only the Update of the component that threw. The other component on the
  // same object still gets its Update and LateUpdate.
  Frames(1);
  EXPECT_TRUE(log_->Contains("boom in update"));
  Calls c = Take();
  EXPECT_NE(std::find(c.begin(), c.end(), "r.Update"), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "r.LateUpdate"), c.end());
}

TEST_F(LifecycleTest, AFrameAskedForInsideAFrameIsRefusedAndThisOneGoesOn) {
  auto* r = engine::GameObject::Create("obj")->AddComponent<Recorder>();
  // Each Update asks for another frame from inside the running one. If that were obeyed, the frame
  // count would grow by more than the two frames asked for below.
  r->onUpdate = [&](Recorder&) { eng().Step(); };
  Take();
  const long long before = engine::Time::frameCount();
  Frames(2);
  EXPECT_EQ(engine::Time::frameCount(), before + 2);
  EXPECT_TRUE(log_->Contains("Engine::Step was called inside a frame and is ignored"));
  EXPECT_EQ(Take(), (Calls{"r.Start", "r.Update", "r.LateUpdate", "r.Update", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, HooksMayAddAndRemoveHooksWhileTheirListRuns) {
  Calls calls;
  // The ids are captured by reference because each is known only after its hook, or a later one,
  // has been added.
  int b = 0, self = 0;
  eng().AddAfterUpdateHook([&] {
    calls.push_back("a");
    eng().RemoveAfterUpdateHook(b);  // later in the same pass: skipped at once
    // A hook added during a pass first runs in the next pass. So the first frame gives a, self,
    // render, and the second gives a, added, render; the copy added in the second frame is not
    // seen yet.
    eng().AddAfterUpdateHook([&] { calls.push_back("added"); });
  });
  b = eng().AddAfterUpdateHook([&] { calls.push_back("b"); });
  self = eng().AddAfterUpdateHook([&] {
    calls.push_back("self");
    eng().RemoveAfterUpdateHook(self);
  });
  eng().AddRenderHook([&] { calls.push_back("render"); });
  Frames(1);
  EXPECT_EQ(calls, (Calls{"a", "self", "render"}));
  calls.clear();
  Frames(1);
  EXPECT_EQ(calls, (Calls{"a", "added", "render"}));
}

TEST_F(LifecycleTest, RefsReadNullOnceDestroyed) {
  engine::GameObject* go = engine::GameObject::Create("obj");
  auto* rec = go->AddComponent<Recorder>();
  engine::GameObject* child = engine::GameObject::Create("child");
  child->transform()->SetParent(go->transform());
  engine::Ref<engine::GameObject> rgo(go), rchild(child);
  engine::Ref<Recorder> rrec(rec);
  // A Ref to the base type made from a Ref to the derived one follows the same object and goes
  // null with it.
  engine::Ref<engine::ScriptBehaviour> rbase = rrec;
  engine::Ref<engine::Transform> rt(child->transform());

  engine::Object::Destroy(go);
  EXPECT_TRUE(rgo && rchild && rrec && rt) << "a deferred destroy waits for the end of the frame";
  Frames(1);
  // Destroying the parent takes its component, the child object and the child's transform along,
  // so all five references read null.
  for (bool alive : {bool(rgo), bool(rchild), bool(rrec), bool(rbase), bool(rt)}) EXPECT_FALSE(alive);
  EXPECT_TRUE(rgo == nullptr);
  EXPECT_EQ(rrec.Get(), nullptr);
  // Access through a dead Ref throws and does not touch the destroyed object.
  EXPECT_THROW(rrec->label, engine::NullReferenceError);

  engine::GameObject* other = engine::GameObject::Create("other");
  engine::Ref<engine::GameObject> rother(other);
  engine::Object::DestroyImmediate(other);
  EXPECT_FALSE(rother);
}

// Tokens go back to their slab only with their last holder: objects made after a destroy never take the
// token that a Ref to the dead object still reads, and copies and moves keep the count right.
TEST_F(LifecycleTest, ATokenStaysDeadWhileARefHoldsIt) {
  engine::GameObject* go = engine::GameObject::Create("gone");
  engine::Ref<engine::GameObject> held(go);
  engine::Ref<engine::GameObject> copy = held;
  // A move hands its share over and leaves the count as it was. The three holders are the object,
  // held and moved; the emptied copy holds none.
  engine::Ref<engine::GameObject> moved = std::move(copy);
  EXPECT_EQ(held.Token().use_count(), 3) << "the object and two Refs";
  engine::Object::DestroyImmediate(go);
  EXPECT_EQ(held.Token().use_count(), 2);
  std::vector<engine::Ref<engine::GameObject>> later;
  // Many new objects are made while the dead token is held. If it had been given back too early,
  // one of them would take it and the old Refs would read alive again.
  for (int i = 0; i < 5000; ++i) later.emplace_back(engine::GameObject::Create("later"));
  EXPECT_FALSE(held);
  EXPECT_FALSE(moved);
  for (auto& r : later) ASSERT_TRUE(r) << "a new object's token reads alive";
  moved.Reset();
  held.Reset();
  EXPECT_EQ(held.Token().use_count(), 0);
  for (auto& r : later) engine::Object::DestroyImmediate(r.Get());
  for (auto& r : later) ASSERT_FALSE(r);
}

TEST_F(LifecycleTest, DestroyComponentOnlyRemovesIt) {
  engine::GameObject* go = engine::GameObject::Create("obj");
  auto* rec = go->AddComponent<Recorder>();
  engine::Ref<Recorder> r(rec);
  engine::Object::DestroyImmediate(rec);
  EXPECT_FALSE(r);
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  EXPECT_NE(go->transform(), nullptr);
  // The transform cannot be removed alone: the request is refused and logged.
  engine::Object::DestroyImmediate(go->transform());
  EXPECT_TRUE(log_->Contains("Can't destroy Transform"));
}

TEST_F(LifecycleTest, AddComponentByName) {
  engine::GameObject* go = engine::GameObject::Create("obj");
  EXPECT_NE(go->AddComponent("Tests.Recorder"), nullptr);
  EXPECT_NE(go->GetComponent("ScriptBehaviour"), nullptr);
  EXPECT_EQ(go->AddComponent("No.Such"), nullptr);
  EXPECT_TRUE(log_->Contains("No.Such"));
}

TEST_F(LifecycleTest, FindByNamePathAndTag) {
  engine::GameObject* root = engine::GameObject::Create("UI Root");
  engine::GameObject* cam = engine::GameObject::Create("Camera");
  cam->transform()->SetParent(root->transform());
  engine::GameObject* tex = engine::GameObject::Create("Texture");
  tex->transform()->SetParent(cam->transform());
  tex->set_tag("Logo");
  EXPECT_EQ(engine::GameObject::Find("UI Root/Camera/Texture"), tex);
  // A bare name is found at any depth of the scene, while Transform::Find follows a path from its
  // direct children, so "Texture" alone is not found from the root.
  EXPECT_EQ(engine::GameObject::Find("Texture"), tex);
  EXPECT_EQ(engine::GameObject::FindWithTag("Logo"), tex);
  EXPECT_EQ(root->transform()->Find("Camera/Texture"), tex->transform());
  EXPECT_EQ(root->transform()->Find("Texture"), nullptr);
  // GameObject::Find skips objects that are inactive through a parent: the texture itself was
  // never switched off.
  cam->SetActive(false);
  EXPECT_EQ(engine::GameObject::Find("Texture"), nullptr);
  // The search begins with the object itself, so the root's own transform comes before those of
  // its children.
  EXPECT_EQ(root->GetComponentInChildren<engine::Transform>(true), root->transform());
}

TEST_F(LifecycleTest, QuitCallsOnApplicationQuit) {
  struct Q : engine::ScriptBehaviour {
    int* n;
    void OnApplicationQuit() override { ++*n; }
  };
  int n = 0;
  auto* q = engine::GameObject::Create("q")->AddComponent<Q>();
  // The counter is set from outside before the quit, since the callback writes through this
  // pointer.
  q->n = &n;
  eng().NotifyQuit();
  // A repeated notice is ignored, so the callback runs once and n stays 1.
  eng().NotifyQuit();
  EXPECT_EQ(n, 1);
}

}  // namespace
