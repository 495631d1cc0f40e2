/*
 * Binds the test component to Lua and runs Lua code against an engine, turning raised and logged
 * errors into gtest failures. The fixture notes the counts of live references and unbalanced calls
 * before it makes its state and compares them once the state is gone. Case modules take another
 * path that works with any state: their functions are collected by name, then called one by one,
 * each with a cleared log and a temporary global through which it names the errors it expects.
 */
#include "support/LuaFixture.h"

#include "engine/core/TypeRegistry.h"
#include "engine/lua/LuaClass.h"

namespace lua_test {

int Tracked::live = 0;
float Gadget::scale = 1.0f;

KESTRA_REGISTER_TYPE(Gadget, "Tests.Gadget", "ScriptBehaviour") {}

void BindGadget(lua_State* L) {
  using engine::LuaClass;
  // Describe is bound four times under one name. Each static_cast picks one C++ overload, as the
  // bare member name would be ambiguous here.
  LuaClass<Gadget>(L, "Tests.Gadget")
      .Base<engine::ScriptBehaviour>()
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
  // The state goes before the counts are read, so that references released with it no longer count
  // as live.
  state_.reset();
  reader_.reset();
  EXPECT_EQ(engine::LuaState::LiveReferenceCount(), refsAtStart_) << "a function reference outlived its holder";
  EXPECT_EQ(engine::LuaUnbalancedCount(), unbalancedAtStart_) << "a binding left the stack unbalanced";
  EngineTest::TearDown();
}

namespace {
struct CaseLog {
  LogCapture* log;
  std::vector<std::string> accepted;
};
// The text is accepted even when nothing has matched it yet: the log is judged after the case
// ends, so a case may call this before or after the error. The argument check comes before the
// std::string is built, as a Lua error may leave the function without running destructors.
int ExpectLogged(lua_State* L) {
  auto* c = static_cast<CaseLog*>(lua_touserdata(L, lua_upvalueindex(1)));
  size_t n = 0;
  const char* s = luaL_checklstring(L, 1, &n);
  std::string text(s, n);
  c->accepted.push_back(text);
  lua_pushinteger(L, c->log->Count(text));
  return 1;
}
}  // namespace

int RunLuaCases(engine::LuaState& state, LogCapture& log, const std::string& module,
                const std::function<void(const std::string&)>& afterEach) {
  lua_State* L = state.L();
  EXPECT_TRUE(state.DoString("__lua_cases = require '" + module + "'", "=load " + module)) << module;
  lua_getglobal(L, "__lua_cases");
  EXPECT_TRUE(lua_istable(L, -1)) << module << " returns no table of cases";
  std::vector<std::string> names;
  if (lua_istable(L, -1)) {
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      // The key's type is tested before lua_tostring sees it, because that call turns a number key
      // into a string in place and would confuse lua_next.
      if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1)) names.push_back(lua_tostring(L, -2));
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  // lua_next gives no fixed order; sorting makes the cases run in the same order each time.
  std::sort(names.begin(), names.end());
  CaseLog caseLog{&log, {}};
  lua_pushlightuserdata(L, &caseLog);
  lua_pushcclosure(L, &ExpectLogged, 1);
  lua_setglobal(L, "expect_logged");
  for (auto& n : names) {
    SCOPED_TRACE(module + "." + n);
    int top = lua_gettop(L);
    log.Clear();
    caseLog.accepted.clear();
    EXPECT_TRUE(state.CallFunction("__lua_cases." + n, true)) << n;
    EXPECT_EQ(lua_gettop(L), top);
    // Errors and exceptions need an accepted text somewhere in their message, so accepting
    // "failure" lets "gadget failure" pass. Other log types are ignored.
    for (auto& e : log.entries()) {
      if (e.type != engine::LogType::Error && e.type != engine::LogType::Exception) continue;
      bool ok = false;
      for (auto& a : caseLog.accepted) ok = ok || e.message.find(a) != std::string::npos;
      if (!ok) ADD_FAILURE() << n << ": " << e.message;
    }
    if (afterEach) afterEach(n);
  }
  // The closure holds a bare pointer to caseLog, which dies on return, so the global must not
  // outlive this call.
  lua_pushnil(L);
  lua_setglobal(L, "expect_logged");
  lua_pushnil(L);
  lua_setglobal(L, "__lua_cases");
  return static_cast<int>(names.size());
}

namespace {
int RunFramesFromLua(lua_State* L) {
  static_cast<engine::Engine*>(lua_touserdata(L, lua_upvalueindex(1)))->RunFrames(static_cast<int>(luaL_checkinteger(L, 1)));
  return 0;
}
}  // namespace

void LuaTest::BindRunFrames() {
  lua_pushlightuserdata(state_->L(), engine_.get());
  lua_pushcclosure(state_->L(), &RunFramesFromLua, 1);
  lua_setglobal(state_->L(), "run_frames");
}

void LuaTest::Run(const std::string& code) {
  log_->Clear();
  bool ok = state_->DoString(code, "=test");
  EXPECT_TRUE(ok) << code;
  for (auto& e : log_->entries())
    if (e.type == engine::LogType::Error) ADD_FAILURE() << e.message;
}

}  // namespace kestra_test
