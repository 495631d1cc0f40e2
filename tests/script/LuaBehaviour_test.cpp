#include "script/LuaBehaviour.h"

#include <gtest/gtest.h>

#include "support/LuaFixture.h"

namespace {

class LuaBehaviourTest : public kestra_test::LuaTest {
 protected:
  void TearDown() override {
    for (engine::GameObject* go : objects_) engine::Object::DestroyImmediate(go);
    LuaTest::TearDown();
  }
  // A new object with a behaviour of type T, as the global `name`.
  template <class T>
  T* Add(const char* name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    objects_.push_back(go);
    T* b = go->AddComponent<T>();
    engine::LuaValue<T*>::Push(state_->L(), b);
    lua_setglobal(state_->L(), name);
    return b;
  }
  std::string Global(const char* name) {
    lua_getglobal(state_->L(), name);
    std::string s = lua_tostring(state_->L(), -1) ? lua_tostring(state_->L(), -1) : "";
    lua_pop(state_->L(), 1);
    return s;
  }
  std::vector<engine::GameObject*> objects_;
};

// Start calls the script function once with the component's own object; the view behaviour starts the
// same way, and a behaviour never given a function does nothing.
TEST_F(LuaBehaviourTest, StartCallsTheScriptWithItsObject) {
  auto* view = Add<Velk::LuaBehaviour>("view");
  auto* sub = Add<Velk::LuaViewBehaviour>("subview");
  auto* idle = Add<Velk::LuaBehaviour>("idle");
  Run(R"(
    started = ""
    view:OnInit("LoginView")
    view:OnInit(function(go) started = started .. "view:" .. go.name .. ";" end)
    subview:OnInit(function(go) started = started .. "sub:" .. go.name .. ";" end)
    idle:OnInit("IdleView")
  )");
  EXPECT_EQ(view->m_Name, "LoginView");
  EXPECT_EQ(idle->m_Name, "IdleView");
  EXPECT_FALSE(idle->m_OnStart);
  Frames(3);
  EXPECT_EQ(Global("started"), "view:view;sub:subview;");
  EXPECT_EQ(log_->ErrorCount(), 0);
  // The function stays held until the object goes; destroying it calls nothing.
  int refs = engine::LuaState::LiveReferenceCount();
  engine::GameObject* subObject = sub->gameObject();
  objects_.erase(std::find(objects_.begin(), objects_.end(), subObject));
  engine::Object::DestroyImmediate(subObject);
  EXPECT_EQ(engine::LuaState::LiveReferenceCount(), refs - 1);
  EXPECT_EQ(Global("started"), "view:view;sub:subview;");
}

// A failing start function is logged with its traceback; the other behaviours still start and the frames
// go on.
TEST_F(LuaBehaviourTest, AFailingStartIsLoggedAndTheHostGoesOn) {
  Add<Velk::LuaBehaviour>("broken");
  Add<Velk::LuaViewBehaviour>("fine");
  Run(R"(
    local function explode(go) local t = nil; return t[go.name] end
    broken:OnInit(function(go) explode(go) end)
    fine:OnInit(function(go) fineStarted = go.name end)
  )");
  Frames(2);
  EXPECT_EQ(Global("fineStarted"), "fine");
  EXPECT_EQ(log_->Count("attempt to index local 't'"), 1);
  EXPECT_EQ(log_->Count("stack traceback:"), 1);
  EXPECT_EQ(log_->Count("in function 'explode'"), 1);
  EXPECT_EQ(Top(), 0);
  Frames(2);
  EXPECT_EQ(log_->Count("stack traceback:"), 1) << "start runs once";
}

// OnInit with nil clears the function; a started behaviour is not started again by a new function.
TEST_F(LuaBehaviourTest, OnInitReplacesTheFunction) {
  Add<Velk::LuaBehaviour>("panel");
  Run(R"(
    panel:OnInit(function() first = true end)
    panel:OnInit(nil)
  )");
  Frames(1);
  Run("assert(first == nil); panel:OnInit(function() late = true end)");
  Frames(2);
  Run("assert(late == nil)");
}

}  // namespace
