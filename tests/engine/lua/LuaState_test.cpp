#include "engine/lua/LuaState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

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

// Bytecode made by the state itself: a chunk that sets the global "ran".
std::string DumpedChunk(engine::LuaState& state) {
  lua_State* L = state.L();
  EXPECT_TRUE(state.DoString("__dumped = string.dump(function() ran = true end)", "=dump"));
  lua_getglobal(L, "__dumped");
  size_t n = 0;
  const char* bytes = lua_tolstring(L, -1, &n);
  std::string out(bytes, n);
  lua_pop(L, 1);
  EXPECT_EQ(out.substr(0, 3), "\x1bLJ");
  return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Precompiled chunks are refused by every way code comes in, with the chunk's name in the error, and
// nothing of them runs; source text still loads by each of them, headers and all.
TEST_F(LuaStateTest, BytecodeIsRefusedFromEveryWayIn) {
  const std::string dumped = DumpedChunk(*state_);
  const std::string scripts = dir_->path() + "/scripts";
  WriteFile(scripts + "/dumped.lua", dumped);
  WriteFile(scripts + "/plain.lua", "#!/usr/bin/env lua\nreturn 'plain text'\n");
  reader_->AddSearchPath(scripts);
  lua_State* L = state_->L();
  lua_pushlstring(L, dumped.data(), dumped.size());
  lua_setglobal(L, "dumped");
  lua_pushstring(L, (scripts + "/").c_str());
  lua_setglobal(L, "scripts");

  log_->Clear();
  EXPECT_FALSE(state_->DoString(dumped, "=inline"));
  EXPECT_FALSE(state_->DoString("#!/usr/bin/env lua\n" + dumped, "=after a header line"));
  EXPECT_FALSE(state_->DoString("\xEF\xBB\xBF" + dumped, "=after a byte order mark"));
  EXPECT_FALSE(state_->DoFile("dumped"));
  EXPECT_FALSE(state_->Require("dumped"));
  for (const char* name : {"inline", "after a header line", "after a byte order mark", "dumped.lua"})
    EXPECT_EQ(Errors(std::string(name) + ": precompiled bytecode is refused: scripts load as source text only"),
              std::string(name) == "dumped.lua" ? 2 : 1)
        << name;
  EXPECT_EQ(Errors("error loading module 'dumped'"), 1);

  Run(R"lua(
    local function refused(name, f, err)
      assert(f == nil, name .. " loaded")
      assert(err:find(name .. ": precompiled bytecode is refused", 1, true), err)
    end
    refused("given", load(dumped, "=given"))
    refused("binary asked for", load(dumped, "=binary asked for", "b"))
    refused("(load)", load(dumped))
    refused("(load)", loadstring(dumped))
    refused("string", loadstring(dumped, "=string", "bt"))
    local pieces, i = { dumped:sub(1, 2), dumped:sub(3) }, 0
    refused("pieces", load(function() i = i + 1 return pieces[i] end, "=pieces"))
    refused(scripts .. "dumped.lua", loadfile(scripts .. "dumped.lua"))
    refused(scripts .. "dumped.lua", loadfile(scripts .. "dumped.lua", "b"))
    local ok, err = pcall(dofile, scripts .. "dumped.lua")
    assert(not ok and err:find("dumped.lua: precompiled bytecode is refused", 1, true), err)
    assert(ran == nil, "a precompiled chunk ran")

    -- Text loads as before through each of them.
    assert(load("return 1")() == 1)
    assert(load("return ...", "=args")(2) == 2)
    local env = {}
    load("x = 3", "=env", "t", env)()
    assert(env.x == 3 and x == nil)
    assert(loadstring("return 4")() == 4)
    local parts, j = { "return ", "5" }, 0
    assert(load(function() j = j + 1 return parts[j] end)() == 5)
    assert(load("\239\187\191return 6")() == 6)
    assert(loadfile(scripts .. "plain.lua")() == "plain text")
    assert(dofile(scripts .. "plain.lua") == "plain text")
    assert(select("#", dofile(scripts .. "plain.lua")) == 1)
    -- Other load errors keep their own text.
    local f, syntax = load("x = = 1", "=bad")
    assert(f == nil and syntax:find("bad:1:", 1, true) and not syntax:find("bytecode"), syntax)
    local g, missing = loadfile(scripts .. "absent.lua")
    assert(g == nil and missing:find("absent.lua", 1, true) and not missing:find("bytecode"), missing)
  )lua");
  EXPECT_TRUE(state_->DoFile("plain"));
}

// One- to four-byte changes of a precompiled chunk: every one is refused, none runs or crashes the host.
TEST_F(LuaStateTest, DamagedBytecodeIsRefusedToo) {
  const std::string dumped = DumpedChunk(*state_);
  std::mt19937 random(13);
  log_->Clear();
  for (int i = 0; i < 60; ++i) {
    std::string damaged = dumped;
    const int changes = 1 + i % 4;
    for (int c = 0; c < changes; ++c)
      damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
    EXPECT_FALSE(state_->DoString(damaged, "=damaged")) << i;
  }
  Run("assert(ran == nil)");
}

// The host's time limit holds inside scripts: an endless one, interpreted or compiled, at the top of a
// chunk, in a coroutine or catching the stop itself, is stopped with its file and line once the deadline
// passes; without a deadline the state runs as before.
TEST_F(LuaStateTest, ADeadlineStopsAScriptThatNeverReturns) {
  struct Case {
    const char* name;
    const char* code;
    const char* where;
  } cases[] = {
      {"empty loop", "while true do end", "endless:1:"},
      {"counting loop", "local n = 0\nwhile true do n = n + 1 end", "endless:2:"},
      {"calls in a loop", "local function f(x) return x + 1 end\nlocal n = 0\nwhile true do n = f(n) end", "endless:"},
      {"interpreted", "jit.off()\nwhile true do end", "endless:2:"},
      {"in a coroutine", "coroutine.wrap(function()\n  while true do end\nend)()", "endless:2:"},
      {"catching the stop", "while true do pcall(function() while true do end end) end", "endless:1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_->Clear();
    engine::LuaState::SetDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
    EXPECT_FALSE(state_->DoString(c.code, "=endless"));
    EXPECT_GE(engine::LuaState::StoppedByDeadline(), 1);
    EXPECT_EQ(engine::LuaState::FirstDeadlineStop().rfind("endless:", 0), 0u) << engine::LuaState::FirstDeadlineStop();
    EXPECT_EQ(Errors(std::string(c.where)), 1) << log_->entries().back().message;
    EXPECT_EQ(Errors("the script ran past the host's time limit and was stopped"), 1);
    engine::LuaState::SetDeadline(std::nullopt);
    EXPECT_EQ(engine::LuaState::StoppedByDeadline(), 0);
    Run("jit.on()\nlocal n = 0 for i = 1, 1000 do n = n + i end assert(n == 500500)");
  }
  // A state opened while the deadline stands is watched as well.
  engine::LuaState::SetDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
  engine::LuaState other;
  log_->Clear();
  EXPECT_FALSE(other.DoString("local t = {}\nwhile true do t[#t % 8 + 1] = {} end", "=other"));
  EXPECT_EQ(Errors("other:2: the script ran past the host's time limit"), 1);
  // A script that ends in time is not touched.
  engine::LuaState::SetDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(30));
  Run("local n = 0 for i = 1, 100000 do n = n + i end assert(n == 5000050000)");
  EXPECT_EQ(engine::LuaState::StoppedByDeadline(), 0);
  engine::LuaState::SetDeadline(std::nullopt);
}

}  // namespace
