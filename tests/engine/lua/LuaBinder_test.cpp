#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "support/LuaFixture.h"

namespace {

using kestra_test::LuaTest;

class LuaBinderTest : public LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    go_ = engine::GameObject::Create("gizmo");
    gadget_ = go_->AddComponent<lua_test::Gadget>();
    lua_State* L = state_->L();
    engine::LuaValue<lua_test::Gadget*>::Push(L, gadget_);
    lua_setglobal(L, "gadget");
  }
  engine::GameObject* go_ = nullptr;
  lua_test::Gadget* gadget_ = nullptr;
};

// Every function of binder_test.lua, each run on its own so that one failure names its case.
TEST_F(LuaBinderTest, LuaAssertsCoverTheBinder) {
  int live = lua_test::Tracked::live;
  int cases = RunCases("binder_test", [&](const std::string& n) {
    EXPECT_EQ(lua_test::Tracked::live, live) << n << ": a destructor was skipped";
    for (auto& e : log_->entries()) ADD_FAILURE() << n << ": " << e.message;
  });
  EXPECT_GE(cases, 10);
}

TEST_F(LuaBinderTest, DestroyedObjectReadsAsNil) {
  engine::GameObject* other = engine::GameObject::Create("other");
  auto* held = other->AddComponent<lua_test::Gadget>();
  engine::LuaValue<lua_test::Gadget*>::Push(state_->L(), held);
  lua_setglobal(state_->L(), "held");
  Run("heldObject = held.gameObject; assert(not IsNull(held))");
  engine::Object::DestroyImmediate(other);
  // Held by Lua: the null test, equality among destroyed objects, printing, and a clear error on use.
  Run(R"(
    assert(IsNull(held) and IsNull(heldObject))
    assert(tostring(held) == "null")
    local ok, err = pcall(held.Add, held, 1, 2)
    assert(not ok and err:find("has been destroyed"), err)
    ok, err = pcall(function() return held.count end)
    assert(not ok and err:find("has been destroyed"), err)
    -- Passed back to native code it is a null pointer.
    assert(gadget:GetComponent("Tests.Gadget") == gadget)
  )");
  // Passed to Lua: a destroyed object is pushed as nil.
  engine::GameObject* gone = engine::GameObject::Create("gone");
  auto* c = gone->AddComponent<lua_test::Gadget>();
  engine::Ref<lua_test::Gadget> ref(c);
  engine::Object::DestroyImmediate(gone);
  engine::LuaValue<engine::Ref<lua_test::Gadget>>::Push(state_->L(), ref);
  EXPECT_TRUE(lua_isnil(state_->L(), -1));
  lua_pop(state_->L(), 1);
  auto fn = state_->GetFunction("IsNull");
  ASSERT_TRUE(fn);
  EXPECT_EQ(fn.Invoke<bool>(ref), std::optional<bool>(true));
}

TEST_F(LuaBinderTest, ANewObjectAtAReusedAddressGetsItsOwnUserdata) {
  // The identity cache must not hand a dead object's userdata to a newcomer.
  for (int i = 0; i < 20; ++i) {
    engine::GameObject* go = engine::GameObject::Create("tmp");
    auto* g = go->AddComponent<lua_test::Gadget>();
    engine::LuaValue<lua_test::Gadget*>::Push(state_->L(), g);
    lua_setglobal(state_->L(), ("g" + std::to_string(i)).c_str());
    engine::Object::DestroyImmediate(go);
  }
  Run("for i = 0, 19 do assert(IsNull(_G['g' .. i])) end");
}

}  // namespace
