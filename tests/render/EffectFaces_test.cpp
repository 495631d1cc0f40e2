// The effect classes' script faces driven from real Lua (tests/data/lua/effect_face_test.lua): the cases,
// then an effect played and given back on finish, twice.
#include <gtest/gtest.h>

#include <memory>

#include "EffectWorld.h"
#include "engine/lua/LuaState.h"
#include "support/LuaFixture.h"
#include "support/ScriptState.h"

namespace {

// Adds a Lua state and a file reader to the effect world. They are set up after the world and
// taken down before it, in reverse order.
class EffectFacesTest : public kestra_test::EffectWorld {
 protected:
  void SetUp() override {
    EffectWorld::SetUp();
    MakeManager({{1002, 3}});
    reader_ = std::make_unique<engine::LuaFileReader>();
    reader_->AddSearchPath(std::string(KESTRA_TEST_DATA) + "/lua");
    lua_ = std::make_unique<kestra_test::ScriptState>();
  }
  void TearDown() override {
    lua_->Close();
    reader_.reset();
    EffectWorld::TearDown();
  }
  void Lua(const std::string& code) {
    // Cleared before each chunk, so NoErrors judges only what was logged since the latest Lua
    // call, including the frames run after it.
    log_->Clear();
    EXPECT_TRUE(lua_->state().DoString(code, "=effect_test")) << code;
  }
  bool RunUntilLua(const std::string& expression) {
    return RunUntil([&] { return lua_->IsTrue(expression); });
  }
  void NoErrors() {
    for (auto& e : log_->entries())
      if (e.type == engine::LogType::Error || e.type == engine::LogType::Exception) ADD_FAILURE() << e.message;
  }

  std::unique_ptr<engine::LuaFileReader> reader_;
  std::unique_ptr<kestra_test::ScriptState> lua_;
};

TEST_F(EffectFacesTest, ScriptsPlayAnEffectAndGiveItBackOnFinish) {
  EXPECT_GE(kestra_test::RunLuaCases(lua_->state(), *log_, "effect_face_test"), 3);
  Lua("scenario.start()");
  ASSERT_TRUE(RunUntilLua("scenario.done"));
  NoErrors();
  EXPECT_EQ(Idle(1002), 1);
  Lua("scenario.check()");
  ASSERT_TRUE(RunUntilLua("scenario.done"));
  NoErrors();
  // Still one idle effect after the second round: a further copy given back to the pool would make
  // it two.
  EXPECT_EQ(Idle(1002), 1);
  // Drops the scenario and collects it while the state is still open, so finalizers run before
  // TearDown starts.
  Lua("scenario = nil collectgarbage()");
}

}  // namespace
