/*
 * Checks how script functions are attached to a widget's click, press and drag slots and what they
 * receive when the toolkit raises those events. The fixture puts the component, its object and a
 * handle into Lua globals; scripts register functions built by note, UICamera raises the events,
 * and Calls returns the noted text. Three flags on the component decide at registration time
 * whether a slot is filled, so a test sets them before it registers. The listener is created on
 * demand, which makes its absence something the tests can check.
 */
#include "script/LuaUIEventFuncs.h"

#include <gtest/gtest.h>

#include "engine/uikit/UICamera.h"
#include "support/LuaFixture.h"

namespace {

using uikit::UICamera;

// A widget "button" with the forwarding component (global `funcs`) and a second object "handle" (global
// `handle`); the scripts note each call in the global list `calls`.
class LuaUIEventFuncsTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    button_ = engine::GameObject::Create("button");
    funcs_ = button_->AddComponent<Velk::LuaUIEventFuncs>();
    handle_ = engine::GameObject::Create("handle");
    Global("funcs", funcs_);
    Global("button", button_);
    Global("handle", handle_);
    // note builds a callback that records its label, the object's name and the optional argument.
    // Tables are written as x,y, and IsNull guards the name lookup, because the object may have
    // been destroyed by the time the event arrives.
    Run(R"(
      F = DorvFramework.LuaUIEventFuncsFunction
      calls = {}
      function note(what) return function(go, arg)
        local text = what .. " " .. (IsNull(go) and "nil" or go.name)
        if type(arg) == "table" then text = text .. " " .. arg.x .. "," .. arg.y
        elseif arg ~= nil then text = text .. " " .. tostring(arg) end
        calls[#calls + 1] = text
      end end
    )");
  }
  void TearDown() override {
    // Tests that destroy the handle themselves set the member to null, and bare_ stays null unless
    // a test creates it, so null entries are skipped.
    for (engine::GameObject* go : {button_, handle_, bare_})
      if (go) engine::Object::DestroyImmediate(go);
    UICamera::Reset();
    LuaTest::TearDown();
  }
  template <class T>
  void Global(const char* name, T* value) {
    // The pushed value is consumed by lua_setglobal, so the stack is left as it was.
    engine::LuaValue<T*>::Push(state_->L(), value);
    lua_setglobal(state_->L(), name);
  }
  // Writes the component's fields directly and in click, press, drag order; callbacks that are
  // already attached are not touched.
  void Flags(bool click, bool press, bool drag) {
    funcs_->NeedClick = click;
    funcs_->NeedPress = press;
    funcs_->NeedDrag = drag;
  }
  // The calls noted so far, joined by "|", and forgotten.
  std::string Calls() {
    lua_State* L = state_->L();
    EXPECT_TRUE(state_->DoString("calls_text = table.concat(calls, '|'); calls = {}"));
    lua_getglobal(L, "calls_text");
    // The text is copied before the pop, since the pointer is only sure to be valid while the Lua
    // string is on the stack.
    std::string s = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return s;
  }
  // The fixed order of click, press and drag is also the order in which the expected strings list
  // the calls.
  void Events() {
    UICamera::RaiseClick(button_);
    UICamera::RaisePress(button_, true);
    UICamera::RaiseDrag(button_, {2, -3});
  }
  uikit::UIEventListener* Listener() { return button_->GetComponent<uikit::UIEventListener>(); }
  std::vector<size_t> Sizes() {
    auto* l = Listener();
    // An empty result means that the button has no listener at all, which differs from {0, 0, 0},
    // a listener whose slots are empty.
    if (!l) return {};
    return {l->onClick.size(), l->onPress.size(), l->onDrag.size()};
  }

  engine::GameObject* button_ = nullptr;
  engine::GameObject* handle_ = nullptr;
  engine::GameObject* bare_ = nullptr;
  Velk::LuaUIEventFuncs* funcs_ = nullptr;
};

// The scripts get the handle given at registration, the press state and the drag delta.
TEST_F(LuaUIEventFuncsTest, RegisterForwardsTheHandle) {
  Flags(true, true, true);
  Run("funcs:registerLuaEvent(handle, note('click'), note('press'), note('drag'))");
  Events();
  UICamera::RaisePress(button_, false);
  // The release arrives as a second press call with false, after the drag, because it was raised
  // after Events.
  EXPECT_EQ(Calls(), "click handle|press handle true|drag handle 2,-3|press handle false");
  // The script-facing form registers with the component's own object as the handle.
  Run("funcs:ClearLuaEvent(); F.RegisterLuaEvent(funcs, note('c'), note('p'), note('d'))");
  Events();
  EXPECT_EQ(Calls(), "c button|p button true|d button 2,-3");
}

TEST_F(LuaUIEventFuncsTest, SlotsAreEmptiedByTheFlagOrANilFunction) {
  Flags(true, true, true);
  Run("F.AddClickEvent(funcs, note('old')); F.AddPressEvent(funcs, note('old')); F.AddDragEvent(funcs, note('old'))");
  EXPECT_EQ(Sizes(), (std::vector<size_t>{1, 1, 1}));
  funcs_->NeedPress = false;
  Run("funcs:registerLuaEvent(handle, note('click'), note('press'), note('drag'))");
  // With its flag off the press slot is emptied although a function was given, while click and
  // drag each gain one callback beside the old one.
  EXPECT_EQ(Sizes(), (std::vector<size_t>{2, 0, 2}));
  funcs_->NeedPress = true;
  Run("funcs:registerLuaEvent(handle, note('click'), note('press'), nil)");
  // Click grows to three, press starts again at one, and the nil function empties drag although
  // its flag is on.
  EXPECT_EQ(Sizes(), (std::vector<size_t>{3, 1, 0}));
  Events();
  // The old callback reports button because AddClickEvent passes the component's own object, while
  // registerLuaEvent passes the handle it was given.
  EXPECT_EQ(Calls(), "old button|click handle|click handle|press handle true");
  Run("funcs:registerLuaEvent(handle, nil, nil, nil)");
  EXPECT_EQ(Sizes(), (std::vector<size_t>{0, 0, 0}));
  // Clearing a flag afterwards leaves what was added.
  Run("funcs:registerLuaEvent(handle, note('click'), nil, nil)");
  funcs_->NeedClick = false;
  UICamera::RaiseClick(button_);
  EXPECT_EQ(Calls(), "click handle");
}

TEST_F(LuaUIEventFuncsTest, RegisteringTwiceCallsTwice) {
  Flags(true, true, true);
  Run(R"(
    funcs:registerLuaEvent(handle, note('click'), note('press'), note('drag'))
    funcs:registerLuaEvent(handle, note('click'), note('press'), note('drag'))
  )");
  Events();
  EXPECT_EQ(Calls(), "click handle|click handle|press handle true|press handle true|drag handle 2,-3|drag handle 2,-3");
}

TEST_F(LuaUIEventFuncsTest, NullOrDestroyedHandleDoesNothing) {
  Flags(true, true, true);
  Run("F.AddClickEvent(funcs, note('kept'))");
  // With a valid handle three nil functions would empty every slot; a nil handle makes the call
  // return without changes, so the kept callback survives.
  Run("funcs:registerLuaEvent(nil, nil, nil, nil)");
  engine::Object::DestroyImmediate(handle_);
  handle_ = nullptr;
  // The global still refers to the destroyed object. It is not a plain nil in Lua, yet it has to
  // be treated like one.
  Run("assert(IsNull(handle)); funcs:registerLuaEvent(handle, nil, nil, nil)");
  EXPECT_EQ(Sizes(), (std::vector<size_t>{1, 0, 0}));
  // A handle destroyed after registration reaches the script as nil.
  handle_ = engine::GameObject::Create("late");
  Global("handle", handle_);
  Run("funcs:registerLuaEvent(handle, note('click'), nil, nil)");
  engine::Object::DestroyImmediate(handle_);
  handle_ = nullptr;
  UICamera::RaiseClick(button_);
  EXPECT_EQ(Calls(), "kept button|click nil");
}

TEST_F(LuaUIEventFuncsTest, SetNeedTakesAnyNonZeroAsTrue) {
  // These setters take numbers rather than booleans: 2 and -1 switch a flag on and 0 switches it
  // off.
  Run("F.SetNeedDrag(funcs, 2)");
  EXPECT_TRUE(funcs_->NeedDrag);
  Run("F.SetNeedDrag(funcs, 0)");
  EXPECT_FALSE(funcs_->NeedDrag);
  Run("F.SetNeedClick(funcs, -1); F.SetNeedPress(funcs, 1)");
  EXPECT_TRUE(funcs_->NeedClick);
  EXPECT_TRUE(funcs_->NeedPress);
  // SetNeedClick gets a nil component here, so this component's click flag stays true, as the
  // script below asserts.
  Run("F.SetNeedPress(funcs, 0); F.SetNeedClick(nil, 1); F.ClearLuaEvent(nil); F.RegisterLuaEvent(nil, nil, nil, nil)");
  EXPECT_FALSE(funcs_->NeedPress);
  // The flags are fields of the component too.
  Run("funcs.NeedDrag = true; assert(funcs.NeedDrag and funcs.NeedClick and not funcs.NeedPress)");
  EXPECT_TRUE(funcs_->NeedDrag);
}

TEST_F(LuaUIEventFuncsTest, AddingWithTheFlagOffDoesNothing) {
  Flags(false, false, false);
  // The ByObj forms name only the object, but they obey the flags of the component found on it.
  Run(R"(
    F.AddClickEvent(funcs, note('click')); F.AddPressEvent(funcs, note('press')); F.AddDragEvent(funcs, note('drag'))
    F.AddClickEventByObj(button, note('click')); F.SetClickEventByObj(button, note('click'))
  )");
  EXPECT_TRUE(Sizes().empty()) << "no listener was even fetched";
  Events();
  EXPECT_EQ(Calls(), "");
}

TEST_F(LuaUIEventFuncsTest, ByObjectFunctions) {
  Flags(true, true, true);
  bare_ = engine::GameObject::Create("bare");
  Global("bare", bare_);
  Run(R"(
    F.AddClickEventByObj(button, note('a')); F.AddClickEventByObj(button, note('b'))
    F.AddClickEventByObj(button, note('c'))
    F.AddPressEventByObj(button, note('press')); F.AddDragEventByObj(button, note('drag'))
    F.AddClickEventByObj(bare, note('bare')); F.SetClickEventByObj(bare, note('bare'))
    F.AddPressEventByObj(nil, note('nil'))
  )");
  // An object without the forwarding component is passed over by both add and set, so it does not
  // gain a listener.
  EXPECT_EQ(bare_->GetComponent<uikit::UIEventListener>(), nullptr);
  EXPECT_EQ(Sizes(), (std::vector<size_t>{3, 1, 1}));
  Events();
  EXPECT_EQ(Calls(), "a button|b button|c button|press button true|drag button 2,-3");
  // Set replaces the three click callbacks with one, only while clicks are wanted.
  funcs_->NeedClick = false;
  Run("F.SetClickEventByObj(button, note('set'))");
  // With clicks switched off the set call must not clear the slot either, so the three earlier
  // callbacks remain.
  EXPECT_EQ(Sizes()[0], 3u);
  funcs_->NeedClick = true;
  Run("F.SetClickEventByObj(button, note('set'))");
  EXPECT_EQ(Sizes()[0], 1u);
  UICamera::RaiseClick(button_);
  EXPECT_EQ(Calls(), "set button");
}

TEST_F(LuaUIEventFuncsTest, ClearEmptiesEverySlotAndReleasesTheFunctions) {
  Run("F.ClearLuaEvent(funcs)");
  EXPECT_EQ(Listener(), nullptr) << "clearing before any registration fetches nothing";
  // The baseline is taken before registering, so equality after the clear shows that all four
  // attached functions were released, not merely detached.
  int refs = engine::LuaState::LiveReferenceCount();
  Flags(true, true, true);
  Run("F.RegisterLuaEvent(funcs, note('c'), note('p'), note('d')); F.AddClickEvent(funcs, note('more'))");
  EXPECT_GT(engine::LuaState::LiveReferenceCount(), refs);
  Run("F.ClearLuaEvent(funcs)");
  EXPECT_EQ(Sizes(), (std::vector<size_t>{0, 0, 0}));
  EXPECT_EQ(engine::LuaState::LiveReferenceCount(), refs);
  Events();
  EXPECT_EQ(Calls(), "");
}

// An error inside a forwarded function is logged with its traceback; the other callbacks still run.
TEST_F(LuaUIEventFuncsTest, AScriptErrorInAnEventIsLogged) {
  Flags(true, false, false);
  Run(R"(
    F.AddClickEvent(funcs, function(go) error("click failed on " .. go.name) end)
    F.AddClickEvent(funcs, note('after'))
  )");
  log_->Clear();
  UICamera::RaiseClick(button_);
  // The first callback raises before it can note anything, so only the second one appears.
  EXPECT_EQ(Calls(), "after button");
  EXPECT_EQ(log_->Count("click failed on button"), 1);
  EXPECT_EQ(log_->Count("stack traceback:"), 1);
  EXPECT_EQ(Top(), 0);
  log_->Clear();
}

// The component's own add and set operations take script functions through the delegate factory; the
// callbacks then get the object that the toolkit passes.
TEST_F(LuaUIEventFuncsTest, ComponentOperationsFromScripts) {
  Flags(true, true, true);
  Run(R"(
    funcs:AddClickEvent(note('add')); funcs:AddClickEvent(note('add2')); funcs:SetClickEvent(note('set'))
    funcs:AddPressEvent(note('press')); funcs:AddDragEvent(note('drag'))
  )");
  Events();
  // SetClickEvent replaces both earlier click callbacks, which is why neither add nor add2 is
  // listed.
  EXPECT_EQ(Calls(), "set button|press button true|drag button 2,-3");
}

}  // namespace
