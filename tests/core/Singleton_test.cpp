/*
 * Checks three kinds of one-per-type holder, and a wrapper that forgets a component once its
 * object is gone. The plain and component kinds make their instance when Instance() is called, the
 * component kind on an object of its own that survives scene loads. The game kind makes nothing:
 * Singleton() stays null until a component added by hand has woken. Destruction goes through
 * DestroyImmediate, so its effect on the holder can be read on the next line without running a
 * frame.
 */
#include "core/Singleton.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "engine/core/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "support/EngineFixture.h"

namespace Tests {

// The constructor is private and the base is a friend, so Instance() can build the object while
// other code cannot make a second one.
class Registry : public Kestra::Singleton<Registry> {
 public:
  int value = 0;

 private:
  friend class Kestra::Singleton<Registry>;
  Registry() = default;
};

class AudioHub : public Kestra::ComponentSingleton<AudioHub> {};
// Has no KESTRA_REGISTER_TYPE below, unlike AudioHub, to show that Instance() works for a type the
// registry was not told about.
class Unregistered : public Kestra::ComponentSingleton<Unregistered> {};

// Counts its wake-ups, so a test can tell a component that woke without being registered from one
// that never woke.
class GameManager : public Velk::GameSingleton<GameManager> {
 public:
  int awakes = 0;
  void Awake() override {
    // The override hides the base version, which does the registering, so it has to be called
    // here; without it Singleton() would stay null.
    GameSingleton::Awake();
    ++awakes;
  }
};

class Widget : public engine::ScriptBehaviour {};

}  // namespace Tests

KESTRA_REGISTER_TYPE(Tests::AudioHub, "Tests.AudioHub", "ScriptBehaviour") {}
KESTRA_REGISTER_TYPE(Tests::GameManager, "Velk.GameManager", "ScriptBehaviour") {}

namespace {

using kestra_test::EngineTest;
using Tests::AudioHub;
using Tests::GameManager;

TEST(SingletonTest, PlainInstanceIsMadeOnceOnFirstUse) {
  Tests::Registry& a = Tests::Registry::Instance();
  a.value = 42;
  EXPECT_EQ(&Tests::Registry::Instance(), &a);
  EXPECT_EQ(Tests::Registry::Instance().value, 42);
}

class ComponentSingletonTest : public EngineTest {};

TEST_F(ComponentSingletonTest, MadeOnItsOwnObjectAndRemadeAfterDestruction) {
  // Asking does not create. This also relies on no hub being left over from an earlier test in the
  // same process.
  EXPECT_FALSE(AudioHub::InstanceExisted());
  AudioHub* hub = AudioHub::Instance();
  ASSERT_NE(hub, nullptr);
  EXPECT_TRUE(AudioHub::InstanceExisted());
  EXPECT_EQ(AudioHub::Instance(), hub);
  EXPECT_EQ(hub->gameObject()->name(), "AudioHub");
  EXPECT_EQ(hub->gameObject()->scene(), engine::SceneManager::DontDestroyOnLoadScene());
  // The object takes the bare class name, without the namespace and without need of a registered
  // name.
  EXPECT_EQ(Tests::Unregistered::Instance()->gameObject()->name(), "Unregistered");

  engine::Object::DestroyImmediate(hub->gameObject());
  EXPECT_FALSE(AudioHub::InstanceExisted()) << "and nothing is made by asking";
  EXPECT_FALSE(AudioHub::InstanceExisted());
  // The new pointer is not compared with the old one, as a freed address may be handed out again;
  // the name and the existence check stand in for that.
  AudioHub* again = AudioHub::Instance();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->gameObject()->name(), "AudioHub");
  EXPECT_TRUE(AudioHub::InstanceExisted());
}

TEST_F(ComponentSingletonTest, DestroyingAStrayDuplicateKeepsTheInstance) {
  AudioHub* hub = AudioHub::Instance();
  // AddComponent goes round Instance(), so two hubs now exist. The instance already set must stay,
  // and the end of the stray must not clear it.
  AudioHub* stray = engine::GameObject::Create("stray")->AddComponent<AudioHub>();
  engine::Object::DestroyImmediate(stray->gameObject());
  EXPECT_TRUE(AudioHub::InstanceExisted());
  EXPECT_EQ(AudioHub::Instance(), hub);
  // Destroys just the component this time, not its object: the instance follows the component's
  // life.
  engine::Object::DestroyImmediate(hub);
  EXPECT_FALSE(AudioHub::InstanceExisted()) << "destroying the instance's component clears it";
}

TEST_F(ComponentSingletonTest, QuitDestroysTheInstanceObjectAtOnce) {
  // A Ref turns false when its object is destroyed, which a raw pointer could not show after the
  // quit.
  engine::Ref<engine::GameObject> go(AudioHub::Instance()->gameObject());
  eng().NotifyQuit();
  EXPECT_FALSE(go);
  EXPECT_FALSE(AudioHub::InstanceExisted());
}

class GameSingletonTest : public EngineTest {};

TEST_F(GameSingletonTest, FirstAwakeRegistersASecondIsReported) {
  // Unlike Instance() above, this getter answers null instead of making one.
  EXPECT_EQ(GameManager::Singleton(), nullptr);
  EXPECT_FALSE(GameManager::IsExisted());
  // The component wakes inside AddComponent, so its registration, its move to the lasting scene
  // and its count can be checked straight away.
  GameManager* first = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
  EXPECT_EQ(GameManager::Singleton(), first);
  EXPECT_EQ(first->gameObject()->scene(), engine::SceneManager::DontDestroyOnLoadScene());
  EXPECT_EQ(first->awakes, 1);

  engine::GameObject* otherGo = engine::GameObject::Create("Other");
  GameManager* second = otherGo->AddComponent<GameManager>();
  EXPECT_TRUE(log_->Contains("GameSingleton has init twice!!!type name=GameManager"));
  EXPECT_EQ(GameManager::Singleton(), first);
  EXPECT_NE(otherGo->scene(), engine::SceneManager::DontDestroyOnLoadScene()) << "the newcomer is left alone";
  EXPECT_EQ(second->awakes, 1);

  // Only the end of the registered component may clear the pointer, so the duplicate goes first
  // and the pointer must still be set after it.
  engine::Object::DestroyImmediate(otherGo);
  EXPECT_EQ(GameManager::Singleton(), first);
  engine::Object::DestroyImmediate(first->gameObject());
  EXPECT_EQ(GameManager::Singleton(), nullptr);
  EXPECT_FALSE(GameManager::IsExisted());
}

class AutoFreeComponentTest : public EngineTest {};

TEST_F(AutoFreeComponentTest, ForgetsTheComponentOnceItsObjectIsGone) {
  // The cast gives the null a pointer type, as the wrapper can also be built from a Ref, which is
  // done further down.
  Pellux::AutoFreeComponent<Tests::Widget> none(static_cast<Tests::Widget*>(nullptr));
  EXPECT_EQ(none.Get(), nullptr);

  engine::GameObject* go = engine::GameObject::Create("w");
  auto* w = go->AddComponent<Tests::Widget>();
  Pellux::AutoFreeComponent<Tests::Widget> held(w);
  Pellux::AutoFreeComponent<Tests::Widget> copy = held;
  EXPECT_EQ(held.Get(), w);
  // Equal wrappers must also hash alike, or the set would keep two entries.
  std::unordered_set<Pellux::AutoFreeComponent<Tests::Widget>> set{held, copy};
  EXPECT_EQ(set.size(), 1u);

  engine::Object::DestroyImmediate(go);
  // This call both answers null and clears the stored component; Raw() on the next line reads the
  // stored pointer without asking whether it is alive.
  EXPECT_EQ(held.Get(), nullptr);
  EXPECT_EQ(held.component.Raw(), nullptr) << "the component was forgotten";
  EXPECT_EQ(held.Get(), nullptr);
  // Has to come before copy.Get(), which would clear the copy's own pointer as the call above did
  // for held.
  EXPECT_NE(copy.component.Raw(), nullptr) << "each copy is independent";
  EXPECT_EQ(copy.Get(), nullptr);

  // Built from a component that was destroyed already (its object lives on): the value is empty, so no
  // object is recorded and Get answers null although the object is alive.
  engine::GameObject* dead = engine::GameObject::Create("dead");
  auto* dw = dead->AddComponent<Tests::Widget>();
  engine::Ref<Tests::Widget> stale(dw);
  engine::Object::DestroyImmediate(dw);
  ASSERT_FALSE(stale);
  Pellux::AutoFreeComponent<Tests::Widget> fromDead(stale);
  EXPECT_EQ(fromDead.comObj.Raw(), nullptr) << "no object recorded for an empty component";
  EXPECT_EQ(fromDead.Get(), nullptr);
  EXPECT_EQ(fromDead.component.Raw(), nullptr);
  Pellux::AutoFreeComponent<Tests::Widget> setLater;
  // The same rule through Set instead of the constructor: an empty component leaves no object
  // recorded.
  setLater.Set(stale.Get());
  EXPECT_EQ(setLater.comObj.Raw(), nullptr);
  ASSERT_TRUE(dead->IsAlive());
  engine::Object::DestroyImmediate(dead);
}

}  // namespace
