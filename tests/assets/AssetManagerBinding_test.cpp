// The asset manager and the resource manager driven from Lua: tests/data/lua/asset_manager_test.lua, each
// function in a frame routine of a real state, on the asset world of tests/data/assetmgr.
#include <gtest/gtest.h>

#include <algorithm>

#include "assets/AssetManager.h"
#include "assets/ResourceManager.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaRoutines.h"
#include "engine/lua/LuaState.h"
#include "support/AssetWorld.h"

namespace {

class AssetManagerLuaThreads : public kestra_test::AssetWorld {
 protected:
  void SetUp() override {
    AssetWorld::SetUp();
    refs_ = engine::LuaState::LiveReferenceCount();
    unbalanced_ = engine::LuaUnbalancedCount();
    reader_ = std::make_unique<engine::LuaFileReader>();
    reader_->AddSearchPath(std::string(KESTRA_TEST_DATA) + "/lua");
    // The resource manager's object outlives single-mode scene loads, so the routines run on it.
    go_ = engine::GameObject::Create("ResourceManager");
    rm_ = go_->AddComponent<Velk::ResourceManager>();
    state_ = std::make_unique<engine::LuaState>();
    ASSERT_NE(state_->L(), nullptr);
    engine::LuaBinder::BindAll(state_->L());
    engine::LuaRoutines::Register(*state_, rm_);
    state_->Start();
  }
  void TearDown() override {
    state_.reset();
    reader_.reset();
    // The facade's recorded callbacks and event handlers hold script functions until it is emptied.
    Kestra::AssetManager::Reset();
    if (go_) engine::Object::DestroyImmediate(go_);
    EXPECT_EQ(engine::LuaState::LiveReferenceCount(), refs_) << "a function reference outlived its holder";
    EXPECT_EQ(engine::LuaUnbalancedCount(), unbalanced_) << "a binding left the stack unbalanced";
    AssetWorld::TearDown();
  }
  bool Finished(const std::string& name) {
    lua_State* L = state_->L();
    lua_getglobal(L, "finished");
    lua_getfield(L, -1, name.c_str());
    const bool done = lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    return done;
  }
  // Script errors (a failed assert included) are logged with their traceback; the engine's own errors on
  // the failures the scripts provoke are expected.
  std::vector<std::string> ScriptErrors() const {
    std::vector<std::string> out;
    for (auto& e : log_->entries())
      if (e.type == engine::LogType::Error && e.message.find("stack traceback") != std::string::npos)
        out.push_back(e.message);
    return out;
  }

  std::unique_ptr<engine::LuaFileReader> reader_;
  std::unique_ptr<engine::LuaState> state_;
  engine::GameObject* go_ = nullptr;
  Velk::ResourceManager* rm_ = nullptr;
  int refs_ = 0, unbalanced_ = 0;
};

TEST_F(AssetManagerLuaThreads, ScriptsDriveTheAssetServices) {
  ASSERT_TRUE(state_->DoString(R"(
    asset_tests = require 'asset_manager_test'
    finished = {}
    function start(name)
      WrapLuaCoroutine(function()
        asset_tests[name]()
        finished[name] = true
      end)
    end
    names = {}
    for name in pairs(asset_tests) do names[#names + 1] = name end
    table.sort(names)
  )", "=load"));
  lua_State* L = state_->L();
  std::vector<std::string> names;
  lua_getglobal(L, "names");
  for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
    lua_rawgeti(L, -1, i);
    names.push_back(lua_tostring(L, -1));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  ASSERT_GE(names.size(), 4u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    log_->Clear();
    ASSERT_TRUE(state_->CallFunction("start", true, name));
    EXPECT_TRUE(RunUntil([&] { return Finished(name) || !ScriptErrors().empty(); }));
    EXPECT_TRUE(Finished(name));
    for (const std::string& e : ScriptErrors()) ADD_FAILURE() << e;
  }
  EXPECT_EQ(engine::LuaRoutines::Pending(*state_), 0);
}

}  // namespace
