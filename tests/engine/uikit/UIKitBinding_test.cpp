// The screen UI toolkit as scripts see it.
#include <gtest/gtest.h>

#include "engine/uikit/UICamera.h"
#include "engine/uikit/UIEventListener.h"
#include "support/LuaFixture.h"

namespace {

using uikit::UICamera;

// Publishes one game object to Lua as the global "button", so that scripts and C++ act on the same
// object and its listener.
class UIKitBindingTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    go_ = engine::GameObject::Create("button");
    // Push leaves the object on the Lua stack and lua_setglobal takes it off again, so the stack
    // ends as it began.
    engine::LuaValue<engine::GameObject*>::Push(state_->L(), go_);
    lua_setglobal(state_->L(), "button");
  }
  void TearDown() override {
    // The listener's slots may hold script functions, so the object goes while their Lua state is
    // still up.
    engine::Object::DestroyImmediate(go_);
    UICamera::Reset();
    LuaTest::TearDown();
  }
  engine::GameObject* go_ = nullptr;
};

// Assigning a slot replaces what it holds, with a script function or a helper-made callback; nil empties it.
TEST_F(UIKitBindingTest, ListenerSlotsFromScripts) {
  Run(R"(
    seen = {}
    local l = UIEventListener.Get(button)
    assert(l == UIEventListener.Get(button) and l.onClick == nil)
    l.onClick = function(go) seen[#seen + 1] = "fn " .. go.name end
    l.onClick = Velk.LuaHelper.VoidDelegate(function(go) seen[#seen + 1] = "helper " .. go.name end)
    l.onPress = function(go, down) seen[#seen + 1] = "press " .. tostring(down) end
    l.onDrag = function(go, d) seen[#seen + 1] = "drag " .. d.x end
    l.onDoubleClick = function(go) seen[#seen + 1] = "double" end
  )");
  auto* l = go_->GetComponent<uikit::UIEventListener>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->onClick.size(), 1u);
  // The second assignment to onClick replaced the first, so this click gives "helper button" and
  // no "fn button".
  UICamera::RaiseClick(go_);
  UICamera::RaisePress(go_, false);
  UICamera::RaiseDrag(go_, {7, 0});
  UICamera::RaiseDoubleClick(go_);
  Run(R"(
    assert(table.concat(seen, "|") == "helper button|press false|drag 7|double", table.concat(seen, "|"))
    local l = UIEventListener.Get(button)
    assert(l.onClick ~= nil)
    -- What the slot reads back can be assigned again (to another object's listener, here).
    local other = GameObject.New("other")
    UIEventListener.Get(other).onClick = l.onClick
    copied = other
    l.onClick = nil
    l.onPress = nil
    assert(l.onClick == nil and l.onPress == nil and l.onDrag ~= nil)
  )");
  // l was fetched before the script ran: assigning nil there empties the slots of this same
  // component.
  EXPECT_TRUE(l->onClick.empty());
  EXPECT_TRUE(l->onPress.empty());
  // The pointer is read before the pop; popping removes Lua's value and leaves the object alone.
  lua_getglobal(state_->L(), "copied");
  auto* other = engine::LuaValue<engine::GameObject*>::Check(state_->L(), -1);
  lua_pop(state_->L(), 1);
  ASSERT_NE(other, nullptr);
  // The source slot is already nil, so the copied callback must live on without it. It is given
  // "other", the object it now hangs on, and adds the fifth entry after the four above.
  UICamera::RaiseClick(other);
  Run("assert(seen[5] == 'helper other', tostring(seen[5])); copied = nil");
  // TearDown destroys just go_, so this one is destroyed here.
  engine::Object::DestroyImmediate(other);
}

TEST_F(UIKitBindingTest, HoveredObject) {
  Run("assert(UICamera.hoveredObject == nil); UICamera.hoveredObject = button");
  EXPECT_EQ(UICamera::GetHoveredObject(), go_);
  Run("assert(UICamera.hoveredObject.name == 'button' and UICamera.currentTouchID == -1)");
}

}  // namespace
