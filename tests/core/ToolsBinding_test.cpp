/*
 * Checks the tool functions as Lua scripts reach them: a script file of cases, click handlers
 * written in Lua, and the clearing of memory across the Lua heap and the loaded assets. Chunks run
 * in the fixture's Lua state, and C++ then reads the globals they set or the objects they touched.
 */
#include <gtest/gtest.h>

#include "core/ScriptHost.h"
#include "core/Tools.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/Application.h"
#include "engine/uikit/UIEventListener.h"
#include "support/BundleContent.h"
#include "support/LuaFixture.h"

namespace {

class ToolsBindingTest : public kestra_test::LuaTest {
 protected:
  // Gives the scripts the temporary folder and the persistent data path as the globals tmp and
  // persistent, since they cannot reach the fixture's members.
  void SetUp() override {
    LuaTest::SetUp();
    lua_State* L = state_->L();
    engine::LuaValue<std::string>::Push(L, dir_->path());
    lua_setglobal(L, "tmp");
    engine::LuaValue<std::string>::Push(L, engine::Application::persistentDataPath());
    lua_setglobal(L, "persistent");
  }
  // Pops what it pushed, so the Lua stack stays level. A global that is missing or not a number
  // reads as 0.
  double Number(const char* global) {
    lua_getglobal(state_->L(), global);
    double v = lua_tonumber(state_->L(), -1);
    lua_pop(state_->L(), 1);
    return v;
  }
};

// The lower bound makes the test fail if the script runs only a few of its cases.
TEST_F(ToolsBindingTest, LuaCasesCoverTheTools) { EXPECT_GE(RunCases("tools_face_test"), 10); }

TEST_F(ToolsBindingTest, AddClickCallsTheFunctionOnEveryClick) {
  engine::GameObject* button = engine::GameObject::Create("button");
  // Must exist before the chunk runs, which finds it by name.
  Run(R"(
    clicks = 0
    local button = GameObject.Find("button")
    Velk.Util.AddClick(button, function(...) clicks = clicks + 1 + select("#", ...) * 100 end)
    Velk.Util.AddClick(button, function() clicks = clicks + 10 end)
    Velk.Util.AddClick(button, nil)
    Velk.Util.AddClick(nil, function() clicks = -1 end)
  )");
  uikit::UIEventListener* listener = uikit::UIEventListener::Get(button);
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(listener->onClick.size(), 2u) << "a nil function adds nothing";
  // The first handler adds 1 plus 100 for every argument it gets and the second adds 10, so 11
  // shows that both ran without arguments.
  listener->OnClick();
  EXPECT_EQ(Number("clicks"), 11) << "both handlers, each with no arguments";
  listener->OnClick();
  EXPECT_EQ(Number("clicks"), 22);
  engine::Object::DestroyImmediate(button);
}

// The script heap of the fixture's state, as the Lua state owner offers it.
struct StateHost : Kestra::ScriptHost {
  engine::LuaState* state;
  explicit StateHost(engine::LuaState* s) : state(s) { Set(this); }
  // Takes the host away again, so no pointer to this local object stays behind after the test.
  ~StateHost() override { Set(nullptr); }
  // Reports no functions at all, as the memory test needs nothing but the collection below.
  bool HasFunction(const std::string&) override { return false; }
  bool CallFunction(const std::string&, const std::vector<Kestra::ScriptArg>&) override { return false; }
  void CollectGarbage() override { state->Collect(); }
};

// ClearMemory collects the script heap before it releases assets, so an asset that only a dropped
// script value held goes too.
TEST_F(ToolsBindingTest, ClearMemoryReleasesAssetsThatOnlyGarbageHeld) {
  // Has to be in place before ClearMemory, which reaches the Lua collector through the current
  // host.
  StateHost host(state_.get());
  kestra_test::BuildTestBundles(*dir_ / "bundles");
  engine::AssetBundle* common = engine::AssetBundle::LoadFromFile(*dir_ / "bundles/common");
  ASSERT_NE(common, nullptr);
  engine::Texture2D* logo = common->LoadAsset<engine::Texture2D>("logo");
  engine::Shader* shader = common->LoadAsset<engine::Shader>("Unlit");
  // A released asset is made again by its next load: a new instance id tells that it went.
  const int logoId = logo->GetInstanceID(), shaderId = shader->GetInstanceID();
  const auto idOf = [&](auto* asset) { return asset->GetInstanceID(); };
  lua_State* L = state_->L();
  engine::LuaValue<engine::Texture2D*>::Push(L, logo);
  lua_setglobal(L, "held");
  engine::LuaValue<engine::Shader*>::Push(L, shader);
  lua_setglobal(L, "dropped");
  // Merely drops the reference; the Lua value lives on as garbage and holds the shader until a
  // collection.
  Run("dropped = nil");
  // After this the shader pointer must not be used, as the asset behind it is released; the checks
  // compare ids saved earlier.
  Velk::Util::ClearMemory();
  EXPECT_NE(idOf(common->LoadAsset<engine::Shader>("Unlit")), shaderId) << "only a garbage script value held the shader";
  EXPECT_EQ(idOf(common->LoadAsset<engine::Texture2D>("logo")), logoId) << "a live script value keeps the texture";
  Run("assert(held.width == 2)");
  // Now the script itself asks for the clearing, so the collection runs while its own state is
  // executing a call.
  Run("held = nil; Velk.Util.ClearMemory()");
  EXPECT_NE(idOf(common->LoadAsset<engine::Texture2D>("logo")), logoId);
  common->Unload(true);
}

}  // namespace
