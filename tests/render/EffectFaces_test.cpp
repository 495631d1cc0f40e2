// The effect classes' script faces driven from real Lua (tests/data/lua/effect_face_test.lua): the cases,
// then an effect played and given back on finish, twice.
#include <gtest/gtest.h>

#include <memory>

#include "EffectWorld.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaState.h"
#include "support/LuaFixture.h"

namespace {

class EffectFacesTest : public kestra_test::EffectWorld {
 protected:
  void SetUp() override {
    EffectWorld::SetUp();
    MakeManager({{1002, 3}});
    refs_ = engine::LuaState::LiveReferenceCount();
    unbalanced_ = engine::LuaUnbalancedCount();
    reader_ = std::make_unique<engine::LuaFileReader>();
    reader_->AddSearchPath(std::string(KESTRA_TEST_DATA) + "/lua");
    state_ = std::make_unique<engine::LuaState>();
    engine::LuaBinder::BindAll(state_->L());
    state_->Start();
  }
  void TearDown() override {
    state_.reset();
    reader_.reset();
    EXPECT_EQ(engine::LuaState::LiveReferenceCount(), refs_) << "a function reference outlived its holder";
    EXPECT_EQ(engine::LuaUnbalancedCount(), unbalanced_);
    EffectWorld::TearDown();
  }
  void Lua(const std::string& code) {
    log_->Clear();
    EXPECT_TRUE(state_->DoString(code, "=effect_test")) << code;
  }
  bool RunUntilLua(const std::string& expression) {
    return RunUntil([&] {
      lua_State* L = state_->L();
      luaL_loadstring(L, ("return " + expression).c_str());
      lua_pcall(L, 0, 1, 0);
      const bool yes = lua_toboolean(L, -1) != 0;
      lua_pop(L, 1);
      return yes;
    });
  }
  void NoErrors() {
    for (auto& e : log_->entries())
      if (e.type == engine::LogType::Error || e.type == engine::LogType::Exception) ADD_FAILURE() << e.message;
  }

  std::unique_ptr<engine::LuaFileReader> reader_;
  std::unique_ptr<engine::LuaState> state_;
  int refs_ = 0, unbalanced_ = 0;
};

TEST_F(EffectFacesTest, ScriptsPlayAnEffectAndGiveItBackOnFinish) {
  EXPECT_GE(kestra_test::RunLuaCases(*state_, *log_, "effect_face_test"), 3);
  Lua("scenario.start()");
  ASSERT_TRUE(RunUntilLua("scenario.done"));
  NoErrors();
  EXPECT_EQ(Idle(1002), 1);
  Lua("scenario.check()");
  ASSERT_TRUE(RunUntilLua("scenario.done"));
  NoErrors();
  EXPECT_EQ(Idle(1002), 1);
  Lua("scenario = nil collectgarbage()");
}

}  // namespace
