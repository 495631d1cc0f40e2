/*
 * Raises UI events through UICamera and checks which listener callbacks run, in what order and
 * with what arguments. The fixture makes one game object with a listener; the tests add lambdas
 * that append strings to calls_, so comparing that list checks content and order together. The
 * camera's touch and hover state is static and shared between tests, so it is reset after each
 * one.
 */
#include "engine/uikit/UIEventListener.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/uikit/UICamera.h"
#include "support/EngineFixture.h"

namespace {

using uikit::UICamera;
using uikit::UIEventListener;

class UIEventListenerTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Log messages are still recorded with the console off: the failing-callback test finds its
    // text through log_.
    engine::Debug::SetConsoleOutput(false);
    go_ = engine::GameObject::Create("button");
    listener_ = UIEventListener::Get(go_);
  }
  void TearDown() override {
    // The hovered object is static and would outlast the test; HoveredObjectReadsNoneOnceDestroyed
    // expects it to start out null.
    UICamera::Reset();
    EngineTest::TearDown();
  }
  engine::GameObject* go_ = nullptr;
  UIEventListener* listener_ = nullptr;
  std::vector<std::string> calls_;
};

TEST_F(UIEventListenerTest, GetAddsOneListenerPerObject) {
  ASSERT_NE(listener_, nullptr);
  EXPECT_EQ(UIEventListener::Get(go_), listener_);
  EXPECT_EQ(UIEventListener::Get(nullptr), nullptr);
}

// Callbacks run in the order they were added, each given the listener's object (and the press state or
// delta); Set leaves one, Clear none.
TEST_F(UIEventListenerTest, SlotsCallInOrder) {
  listener_->onClick.Add([&](engine::GameObject* g) { calls_.push_back("1 " + g->name()); });
  listener_->onClick.Add([&](engine::GameObject* g) { calls_.push_back("2 " + g->name()); });
  listener_->onPress.Add([&](engine::GameObject*, bool p) { calls_.push_back(p ? "down" : "up"); });
  listener_->onDrag.Add([&](engine::GameObject*, engine::Vector2 d) {
    calls_.push_back("drag " + std::to_string(static_cast<int>(d.x)) + "," + std::to_string(static_cast<int>(d.y)));
  });
  UICamera::RaiseClick(go_);
  UICamera::RaisePress(go_, true);
  UICamera::RaisePress(go_, false);
  UICamera::RaiseDrag(go_, {4, -1});
  EXPECT_EQ(calls_, (std::vector<std::string>{"1 button", "2 button", "down", "up", "drag 4,-1"}));
  calls_.clear();
  listener_->onClick.Set([&](engine::GameObject*) { calls_.push_back("only"); });
  EXPECT_EQ(listener_->onClick.size(), 1u);
  UICamera::RaiseClick(go_);
  // A null callback empties the slot instead of being stored as an entry that can't be called.
  listener_->onClick.Set(nullptr);
  EXPECT_TRUE(listener_->onClick.empty());
  listener_->onPress.Clear();
  // Both slots are empty now, so these two events must add nothing to the "only" left by the click
  // before.
  UICamera::RaiseClick(go_);
  UICamera::RaisePress(go_, true);
  EXPECT_EQ(calls_, (std::vector<std::string>{"only"}));
}

// A callback may change its slot or destroy the object while the event runs: the callbacks held when the
// event began all run, and those after a destroy get null.
TEST_F(UIEventListenerTest, CallbacksMayChangeTheSlotOrDestroyTheObject) {
  listener_->onClick.Add([&](engine::GameObject*) {
    calls_.push_back("adder");
    // The slot held one callback when the click began, so this new one waits for the next click
    // and the list gets "adder" alone.
    listener_->onClick.Add([&](engine::GameObject*) { calls_.push_back("added"); });
  });
  UICamera::RaiseClick(go_);
  EXPECT_EQ(calls_, (std::vector<std::string>{"adder"}));
  calls_.clear();
  // Without this the next click would also run the two callbacks now in the slot, putting their
  // entries ahead of "destroy".
  listener_->onClick.Clear();
  listener_->onClick.Add([&](engine::GameObject* g) {
    calls_.push_back("destroy");
    // The listener goes with its object while its own slot is being run, yet the second callback
    // must still be called, with null. go_ dangles after this click and is not used again.
    engine::Object::DestroyImmediate(g);
  });
  listener_->onClick.Add([&](engine::GameObject* g) { calls_.push_back(g ? "alive" : "null"); });
  UICamera::RaiseClick(go_);
  EXPECT_EQ(calls_, (std::vector<std::string>{"destroy", "null"}));
}

TEST_F(UIEventListenerTest, AFailingCallbackIsLoggedAndTheOthersRun) {
  listener_->onClick.Add([](engine::GameObject*) { throw std::runtime_error("handler broke"); });
  listener_->onClick.Add([&](engine::GameObject*) { calls_.push_back("after"); });
  // The exception must not leave RaiseClick, or the test would end here; its message goes to the
  // log.
  UICamera::RaiseClick(go_);
  EXPECT_EQ(calls_, (std::vector<std::string>{"after"}));
  EXPECT_TRUE(log_->Contains("handler broke"));
}

// While an event is raised the camera names the pointer and the object it concerns; afterwards nothing.
TEST_F(UIEventListenerTest, CurrentTouchDuringAnEvent) {
  engine::GameObject* inner = engine::GameObject::Create("inner");
  UIEventListener::Get(inner)->onClick.Add([&](engine::GameObject*) {
    calls_.push_back("inner " + UICamera::currentTouch->current->name() + " " +
                     std::to_string(UICamera::currentTouchID));
  });
  listener_->onDrag.Add([&](engine::GameObject*, engine::Vector2) {
    ASSERT_NE(UICamera::currentTouch, nullptr);
    EXPECT_EQ(UICamera::currentTouch->delta.x, 3.0f);
    // A click by pointer 2 nested in a drag by pointer 0. The camera has to put the drag's touch
    // back afterwards, which the "outer button 0" entry checks.
    UICamera::RaiseClick(inner, 2);
    calls_.push_back("outer " + UICamera::currentTouch->current->name() + " " +
                     std::to_string(UICamera::currentTouchID));
  });
  UICamera::RaiseDrag(go_, {3, 0}, 0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"inner inner 2", "outer button 0"}));
  EXPECT_EQ(UICamera::currentTouch, nullptr);
  EXPECT_EQ(UICamera::currentTouchID, -1);
  engine::GameObject* none = engine::GameObject::Create("no listener");
  // An object without a listener and a null object are both accepted, and raising an event does
  // not add a listener.
  UICamera::RaiseClick(none);
  UICamera::RaiseClick(nullptr);
  EXPECT_EQ(none->GetComponent<UIEventListener>(), nullptr);
}

TEST_F(UIEventListenerTest, HoveredObjectReadsNoneOnceDestroyed) {
  EXPECT_EQ(UICamera::GetHoveredObject(), nullptr);
  UICamera::SetHoveredObject(go_);
  EXPECT_EQ(UICamera::GetHoveredObject(), go_);
  EXPECT_EQ(UICamera::hoveredObject->name(), "button");
  // Nothing tells the camera about this; the getter itself has to notice that the object is gone.
  engine::Object::DestroyImmediate(go_);
  EXPECT_EQ(UICamera::GetHoveredObject(), nullptr);
}

}  // namespace
