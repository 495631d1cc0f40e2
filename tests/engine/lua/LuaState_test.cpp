#include "engine/lua/LuaState.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "support/LuaFixture.h"

namespace {

using kestra_test::LuaTest;

class LuaStateTest : public LuaTest {
 protected:
  // The name of the function that PushFunction finds (each returns its own name), or "" for a miss; the
  // stack is checked to be as before either way.
  std::string Found(const engine::LuaName& name) {
    lua_State* L = state_->L();
    int top = Top();
    if (!state_->PushFunction(name, false)) {
      EXPECT_EQ(Top(), top);
      return "";
    }
    EXPECT_EQ(Top(), top + 1);
    lua_call(L, 0, 1);
    std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no name)";
    lua_settop(L, top);
    return out;
  }
  int Errors(const std::string& text) const {
    int n = 0;
    for (auto& e : log_->entries()) n += e.type == engine::LogType::Error && e.message.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(LuaStateTest, FunctionsAreFoundByPlainAndDottedName) {
  const std::string longKey(70, 'k');
  Run(R"(
    function plain() return "plain" end
    DevHelper = { sendGM = function() return "sendGM" end, deep = { inner = function() return "inner" end } }
    DevHelper[")" + longKey + R"("] = function() return "long" end
    fn = function() return "fn" end
    number = 5
    callable = setmetatable({}, { __call = function() return "callable" end })
    setmetatable(_G, { __index = function(_, k) if k == "viaIndex" then return function() return "viaIndex" end end end })
  )");
  static const std::string withNul("plain\0x", 7);
  static const std::string dottedLong = "DevHelper." + longKey;
  struct Case {
    engine::LuaName name;
    const char* want;
  } cases[] = {
      {"plain", "plain"},
      {"DevHelper.sendGM", "sendGM"},
      {"DevHelper.deep.inner", "inner"},
      {dottedLong, "long"},
      {"viaIndex", "viaIndex"},  // the globals' own lookup rules hold
      {std::string_view("plainly", 5), "plain"},  // a view without a NUL after it
      {std::string_view("DevHelper.sendGMx", 16), "sendGM"},
      {withNul, ""},  // not the name "plain"
      {"missing", ""},
      {"DevHelper.missing", ""},
      {"DevHelper.deep.inner.more", ""},
      {"number.x", ""},
      {"fn.x", ""},  // a path through a function is a miss, not that function
      {"callable", ""},  // callable, but not a function
      {"DevHelper", ""},
      {"", ""},
      {".plain", ""},
      {"DevHelper.", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(c.name), c.want) << c.name.view();
}

TEST_F(LuaStateTest, AMissIsReportedOnlyWhenAsked) {
  log_->Clear();
  EXPECT_FALSE(state_->CallFunction("nowhere", false, 1));
  EXPECT_FALSE(state_->GetFunction("Dev.nowhere", false));
  EXPECT_EQ(log_->entries().size(), 0u);
  EXPECT_FALSE(state_->CallFunction("nowhere", true, 1));
  EXPECT_FALSE(state_->GetFunction("Dev.nowhere"));
  EXPECT_EQ(log_->Count("Lua function not found: nowhere"), 1);
  EXPECT_EQ(log_->Count("Lua function not found: Dev.nowhere"), 1);
  EXPECT_EQ(log_->ErrorCount(), 0);
}

// Globals or tables whose metamethods raise on an absent name (a strict mode): the lookup's error is logged
// with its traceback like any script error, the call reports failure, and the host goes on.
TEST_F(LuaStateTest, ALookupThatRaisesIsLoggedNotThrown) {
  Run(R"(
    function present() return "present" end
    strict = setmetatable({ inside = function() return "inside" end },
                          { __index = function(_, k) error("undeclared field " .. k) end })
    setmetatable(_G, { __index = function(_, k) error("undeclared global " .. k) end })
  )");
  const int top = Top();
  log_->Clear();
  EXPECT_TRUE(state_->CallFunction("present", true));
  EXPECT_EQ(Found("strict.inside"), "inside");
  EXPECT_FALSE(state_->CallFunction("missing", true, 1));
  EXPECT_FALSE(state_->GetFunction("missing"));
  EXPECT_FALSE(state_->CallFunction("strict.missing", false));
  EXPECT_EQ(Top(), top);
  EXPECT_EQ(Errors("undeclared global missing"), 2);
  EXPECT_EQ(Errors("undeclared field missing"), 1);
  EXPECT_EQ(Errors("stack traceback:"), 3);
  EXPECT_EQ(log_->ErrorCount(), 3);
}

// Every call path, with values of the caller's left on the stack: results and errors reach the right
// places, errors are logged with their traceback, and the stack is as before.
TEST_F(LuaStateTest, CallsPassArgumentsAndLogErrorsWithTraceback) {
  Run(R"(
    function record(...) got = { n = select("#", ...), ... } end
    function fails(what) local function deeper() error("failed: " .. what) end deeper() end
    function twice(x) return x * 2 end
    function wrongKind() return {} end
    Dev = { fails = fails }
  )");
  lua_State* L = state_->L();
  lua_pushliteral(L, "caller's");
  lua_pushnumber(L, 7);
  const int top = Top();
  auto check = [&](const char* code) {
    EXPECT_TRUE(state_->DoString(code, "=check")) << code;
    EXPECT_EQ(Top(), top);
  };

  EXPECT_TRUE(state_->CallFunction("record", true, 1, std::string("two"), true, engine::Vector3{1, 2, 3}));
  check(R"(assert(got.n == 4 and got[1] == 1 and got[2] == "two" and got[3] == true and got[4].z == 3))");
  EXPECT_TRUE(state_->CallFunction("record", true));
  check("assert(got.n == 0)");
  engine::LuaFunctionRef record = state_->GetFunction("record");
  EXPECT_TRUE(record.Call(nullptr, 2.5));
  check("assert(got.n == 2 and got[1] == nil and got[2] == 2.5)");
  engine::LuaFunctionRef twice = state_->GetFunction("twice");
  EXPECT_EQ(twice.Invoke<int>(21), 42);
  EXPECT_EQ(Top(), top);

  log_->Clear();
  EXPECT_FALSE(state_->CallFunction("fails", true, std::string("by name")));
  EXPECT_FALSE(state_->CallFunction("Dev.fails", true, std::string("by path")));
  EXPECT_FALSE(state_->GetFunction("fails").Call(std::string("by reference")));
  EXPECT_FALSE(state_->GetFunction("fails").Invoke<int>(std::string("by invoke")));
  EXPECT_FALSE(state_->GetFunction("wrongKind").Invoke<int>());
  EXPECT_EQ(Top(), top);
  EXPECT_EQ(Errors("CallFunction: "), 2);
  // A reference from GetFunction names the function in its errors.
  EXPECT_EQ(Errors("fails: "), 2);
  for (const char* what : {"by name", "by path", "by reference", "by invoke"}) {
    SCOPED_TRACE(what);
    EXPECT_EQ(Errors(std::string("failed: ") + what), 1);
  }
  EXPECT_EQ(Errors("stack traceback:"), 4);
  EXPECT_EQ(Errors("in function 'deeper'"), 4);
  EXPECT_EQ(Errors("wrongKind: bad result: bad argument #-1 (number expected, got table)"), 1);
  lua_settop(L, 0);
}

// A native callback made from a Lua function, called from inside a bound method that Lua called: the
// nested call finds its handler on the running frame and an error in it stays inside it.
TEST_F(LuaStateTest, NestedCallsFromInsideABoundMethod) {
  auto* gadget = engine::GameObject::Create("gadget")->AddComponent<lua_test::Gadget>();
  engine::LuaValue<lua_test::Gadget*>::Push(state_->L(), gadget);
  lua_setglobal(state_->L(), "gadget");
  Run(R"(
    hits = {}
    gadget.onHit = function(n) if n == 2 then error("hit two") end hits[#hits + 1] = n end
    gadget.transform = function(s) if s == "bad" then error("bad text") end return s:upper() end
    function fireAll() for i = 1, 3 do gadget:Fire(i) end return gadget:Apply("ok") .. gadget:Apply("bad") end
  )");
  log_->Clear();
  EXPECT_EQ(state_->GetFunction("fireAll").Invoke<std::string>(), "OK");
  EXPECT_EQ(Errors("hit two"), 1);
  EXPECT_EQ(Errors("bad text"), 1);
  EXPECT_EQ(Errors("stack traceback:"), 2);
  Run("assert(#hits == 2 and hits[1] == 1 and hits[2] == 3)");
  EXPECT_EQ(Top(), 0);
  Run("gadget.onHit = nil; gadget.transform = nil");
}

// A script that disposes its own state in the middle of a call: the call returns, the state closes after
// it, and what is still held calls nothing.
TEST_F(LuaStateTest, DisposingTheStateInsideACallClosesItAfterwards) {
  lua_State* L = state_->L();
  lua_pushlightuserdata(L, state_.get());
  lua_pushcclosure(
      L,
      [](lua_State* s) {
        static_cast<engine::LuaState*>(lua_touserdata(s, lua_upvalueindex(1)))->Dispose();
        return 0;
      },
      1);
  lua_setglobal(L, "dispose");
  Run("function closeNow(x) dispose(); closedWith = x end\nfunction later() end");
  engine::LuaFunctionRef later = state_->GetFunction("later");
  engine::LuaFunctionRef closeNow = state_->GetFunction("closeNow");
  EXPECT_TRUE(closeNow.Call(5));
  EXPECT_TRUE(state_->disposed());
  EXPECT_FALSE(later);
  EXPECT_FALSE(later.Call());
  EXPECT_FALSE(state_->CallFunction("later", true));
}

}  // namespace
