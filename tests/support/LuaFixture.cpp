#include "support/LuaFixture.h"

#include "engine/core/TypeRegistry.h"
#include "engine/lua/LuaClass.h"

namespace lua_test {

int Tracked::live = 0;
float Gadget::scale = 1.0f;

KESTRA_REGISTER_TYPE(Gadget, "Tests.Gadget", "MonoBehaviour") {}

void BindGadget(lua_State* L) {
  using engine::LuaClass;
  LuaClass<Gadget>(L, "Tests.Gadget")
      .Base<engine::MonoBehaviour>()
      .Method("Add", &Gadget::Add)
      .Method("Describe", static_cast<std::string (Gadget::*)(int)>(&Gadget::Describe))
      .Method("Describe", static_cast<std::string (Gadget::*)(const std::string&)>(&Gadget::Describe))
      .Method("Describe", static_cast<std::string (Gadget::*)(engine::Vector3)>(&Gadget::Describe))
      .Method("Describe", static_cast<std::string (Gadget::*)(int, int)>(&Gadget::Describe))
      .Method("Scale", &Gadget::Scale)
      .Method("Brighter", &Gadget::Brighter)
      .Method("Fire", &Gadget::Fire)
      .Method("Apply", &Gadget::Apply)
      .Method("Throw", &Gadget::Throw)
      .Method("TakeTracked", &Gadget::TakeTracked)
      .Method("Self", &Gadget::Self)
      .Method("Bytes", &Gadget::Bytes)
      .Method("ByteCount", &Gadget::ByteCount)
      .Method("Numbers", &Gadget::Numbers)
      .Method("Sum", &Gadget::Sum)
      .Method("Table", &Gadget::Table)
      .Field("count", &Gadget::count)
      .Field("offset", &Gadget::offset)
      .Field("tint", &Gadget::tint)
      .Field("onHit", &Gadget::onHit)
      .Field("transform", &Gadget::transform)
      .Property("mode", &Gadget::GetMode, &Gadget::SetMode)
      .StaticProperty("scale", &Gadget::GetScale, &Gadget::SetScale)
      .StaticMethod("Twice", &Gadget::Twice);
  engine::LuaEnum<Gadget::Mode>(L, "Tests.Gadget.Mode")
      .Value("Off", Gadget::Mode::Off)
      .Value("Slow", Gadget::Mode::Slow)
      .Value("Fast", Gadget::Mode::Fast);
}

}  // namespace lua_test

#include <algorithm>

#include "engine/lua/LuaBinder.h"

namespace kestra_test {

void LuaTest::SetUp() {
  EngineTest::SetUp();
  engine::Debug::SetConsoleOutput(false);
  refsAtStart_ = engine::LuaState::LiveReferenceCount();
  unbalancedAtStart_ = engine::LuaUnbalancedCount();
  reader_ = std::make_unique<engine::LuaFileReader>();
  reader_->AddSearchPath(std::string(KESTRA_TEST_DATA) + "/lua");
  state_ = std::make_unique<engine::LuaState>();
  ASSERT_NE(state_->L(), nullptr);
  engine::LuaBinder::BindAll(state_->L());
  lua_test::BindGadget(state_->L());
  state_->Start();
}

void LuaTest::TearDown() {
  state_.reset();
  reader_.reset();
  EXPECT_EQ(engine::LuaState::LiveReferenceCount(), refsAtStart_) << "a function reference outlived its holder";
  EXPECT_EQ(engine::LuaUnbalancedCount(), unbalancedAtStart_) << "a binding left the stack unbalanced";
  EngineTest::TearDown();
}

void LuaTest::Run(const std::string& code) {
  log_->Clear();
  bool ok = state_->DoString(code, "=test");
  EXPECT_TRUE(ok) << code;
  for (auto& e : log_->entries())
    if (e.type == engine::LogType::Error) ADD_FAILURE() << e.message;
}

int LuaTest::RunLuaCases(const std::string& module, const std::function<void()>& afterEach) {
  lua_State* L = state_->L();
  const std::string global = "__cases";
  EXPECT_TRUE(state_->DoString(global + " = require '" + module + "'", "=load"));
  lua_getglobal(L, global.c_str());
  EXPECT_TRUE(lua_istable(L, -1)) << module << " returned no table";
  std::vector<std::string> names;
  if (lua_istable(L, -1)) {
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      if (lua_type(L, -2) == LUA_TSTRING) names.push_back(lua_tostring(L, -2));
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    SCOPED_TRACE(module + "." + n);
    int top = Top();
    log_->Clear();
    EXPECT_TRUE(state_->CallFunction(global + "." + n, true)) << n;
    for (auto& e : log_->entries()) ADD_FAILURE() << e.message;
    EXPECT_EQ(Top(), top);
    if (afterEach) afterEach();
  }
  lua_pushnil(L);
  lua_setglobal(L, global.c_str());
  return static_cast<int>(names.size());
}

}  // namespace kestra_test
