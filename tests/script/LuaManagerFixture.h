#pragma once
// A Lua state owner on its own object with its scripts in folder bundles, checked at teardown for leaked
// references and unbalanced stacks.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "FolderScriptAssets.h"
#include "script/LuaManager.h"
#include "support/EngineFixture.h"

namespace kestra_test {

// A manager on its own object, its scripts in the bundle "lua_main" under the asset prefix "Lua/".
class LuaManagerTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Debug::SetConsoleOutput(false);
    refs_ = engine::LuaState::LiveReferenceCount();
    unbalanced_ = engine::LuaUnbalancedCount();
    assets_ = std::make_shared<FolderScriptAssets>(dir_->path() + "/bundles");
    assets_->manifest = std::vector<std::string>{"lua_main"};
    LuaScriptAssets::Install(assets_);
  }
  void TearDown() override {
    if (go_) engine::Object::DestroyImmediate(go_);
    EXPECT_EQ(engine::LuaState::LiveReferenceCount(), refs_);
    EXPECT_EQ(engine::LuaUnbalancedCount(), unbalanced_);
    LuaScriptAssets::Install(nullptr);
    EngineTest::TearDown();
  }
  void Script(const std::string& module, const std::string& text) {
    assets_->Write("lua_main", "Lua/" + module + ".lua.bytes", text);
  }
  // A module of tests/data/lua as a script of the bundle.
  void ScriptFromTestData(const std::string& module) {
    std::ifstream in(std::string(KESTRA_TEST_DATA) + "/lua/" + module + ".lua", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty()) << module;
    Script(module, text.str());
  }
  Velk::LuaManager* Wake() {
    go_ = engine::GameObject::Create("LuaManager");
    mgr_ = go_->AddComponent<Velk::LuaManager>();
    mgr_->luaBundlePrefix = "lua_";
    mgr_->assetNamePrefix = "Lua/";
    return mgr_;
  }
  Velk::LuaManager* Start(const std::string& main) {
    Script("main", main);
    Wake()->InitStart();
    mgr_->DoFile("main");
    return mgr_;
  }
  lua_State* L() { return mgr_->lua->L(); }
  int Top() { return lua_gettop(L()); }
  double Number(const char* global) {
    lua_getglobal(L(), global);
    double v = lua_tonumber(L(), -1);
    lua_pop(L(), 1);
    return v;
  }
  int ErrorsWith(const std::string& text) {
    int n = 0;
    for (auto& e : log_->entries())
      n += e.type == engine::LogType::Error && e.message.find(text) != std::string::npos;
    return n;
  }

  std::shared_ptr<FolderScriptAssets> assets_;
  engine::GameObject* go_ = nullptr;
  Velk::LuaManager* mgr_ = nullptr;
  int refs_ = 0, unbalanced_ = 0;
};

}  // namespace kestra_test
