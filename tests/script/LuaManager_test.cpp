/*
 * Drives the script manager from waking to closing: modules come out of a folder bundle, run on a
 * live Lua state, call back into native code and fail in several ways. Usually a test writes its
 * scripts, Start wakes and initialises the manager and runs main, frames are advanced where the
 * looper matters, and the result is read back through Lua globals and the log. The fixture
 * compares live references and unbalanced stacks at teardown, so a value that a test pushes has to
 * be popped again.
 */
#include "script/LuaManager.h"

#include <gtest/gtest.h>

#include "LuaManagerFixture.h"
#include "engine/lua/LuaRoutines.h"
#include "script/LuaHelper.h"
#include "support/EngineFixture.h"

namespace {

using kestra_test::LuaManagerTest;

TEST_F(LuaManagerTest, JsonModulesAreLoadedBeforeAnySourceIsRead) {
  Wake();
  // Wake only adds the component and sets the prefixes; without InitStart the state already exists
  // and no script text has been read.
  EXPECT_EQ(assets_->textReads, 0);
  EXPECT_TRUE(mgr_->lua->DoString(R"(
    local loaded = debug.getregistry()._LOADED
    assert(type(loaded["cjson"]) == "table" and type(loaded["cjson.safe"]) == "table")
    assert(require("cjson") == loaded["cjson"] and require("cjson.safe") == loaded["cjson.safe"])
    assert(require("cjson").encode({1, 2}) == "[1,2]")
    assert(require("cjson.safe").decode("{") == nil)
  )"));
  // Still zero after both require calls: the modules were answered from the loaded table, not
  // looked up in a bundle.
  EXPECT_EQ(assets_->textReads, 0);
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(mgr_->GetObjectPoolSize(), 0);
  EXPECT_EQ(mgr_->GetObjectPoolFree(), 0);
}

// The scripts' print functions are there as soon as the state exists: the main module may print at once.
TEST_F(LuaManagerTest, PrintFunctionsExistBeforeAnyScriptRuns) {
  Wake();
  EXPECT_EQ(assets_->textReads, 0);
  EXPECT_TRUE(mgr_->lua->DoString("assert(type(print_log) == 'function' and type(print_error) == 'function')"));
  Script("main", "print_log('main', 1, {ready = true})\nprint_error('main failed?', false)");
  // Cleared after waking, so the lines matched below can only come from InitStart and main.
  log_->Clear();
  mgr_->InitStart();
  mgr_->DoFile("main");
  EXPECT_TRUE(log_->Contains("main    1    {ready = true}"));
  EXPECT_EQ(ErrorsWith("main failed?    false"), 1);
  EXPECT_EQ(Top(), 0);
}

TEST_F(LuaManagerTest, MainRunsAndRequiresThroughTheBundles) {
  // The slash in the stored name matches the dot in require "game.rules": the module is kept as
  // Lua/game/rules.lua.bytes in lua_main.
  Script("game/rules", "return { answer = 42 }");
  Start(R"(
    local rules = require "game.rules"
    answer = rules.answer
    DevHelper = { sendGM = function(cmd) lastGM = cmd end }
    function OnMainStop() stopped = (stopped or 0) + 1 end
    function logError(msg) lastError = msg end
  )");
  EXPECT_EQ(Number("answer"), 42);
  mgr_->CallFunction("OnMainStop");
  mgr_->CallFunction("logError", std::string("boom"));
  lua_getglobal(L(), "lastError");
  EXPECT_STREQ(lua_tostring(L(), -1), "boom");
  lua_pop(L(), 1);
  EXPECT_EQ(Number("stopped"), 1);
  // A dotted name is followed through tables, here to the field sendGM of the global DevHelper.
  engine::LuaFunctionRef gm = mgr_->GetFunction("DevHelper.sendGM");
  ASSERT_TRUE(gm);
  EXPECT_TRUE(gm.Call(std::string("additem 1")));
  lua_getglobal(L(), "lastGM");
  EXPECT_STREQ(lua_tostring(L(), -1), "additem 1");
  lua_pop(L(), 1);
  EXPECT_EQ(Top(), 0);
}

TEST_F(LuaManagerTest, MissingFunctions) {
  Start("x = 1");
  log_->Clear();
  EXPECT_FALSE(mgr_->GetFunction("DevHelper.SendLeaveFB"));
  EXPECT_TRUE(log_->Contains("LuaManager::GetFunction error!func == NULL!!param funcName=DevHelper.SendLeaveFB"));
  // Taken after the failed GetFunction, so whatever that lookup logged as an error is not charged
  // to the CallFunction misses below.
  int errors = log_->ErrorCount();
  mgr_->CallFunction("OnMainStop");  // only the binding layer's miss report, a warning
  mgr_->CallFunction("OnMainRestart", 5);
  EXPECT_EQ(log_->ErrorCount(), errors);
  EXPECT_EQ(log_->Count("Lua function not found: OnMainStop"), 1);
  EXPECT_EQ(Top(), 0);
}

TEST_F(LuaManagerTest, ScriptErrorsAreLoggedWithTracebackAndTheHostGoesOn) {
  // The error is raised on the first line, inside inner, which is why the traceback below is
  // expected to name broken.lua:1.
  Script("broken", "local function inner() error('broken at load') end\ninner()");
  Start(R"(
    function Fails() local t = nil; return t.field end
    frames = 0
    function Update(dt)
      frames = frames + 1
      if frames <= 2 then error("update failed " .. frames) end
    end
    WrapLuaCoroutine(function()
      WaitForSeconds(0.05)
      error("routine failed")
    end)
  )");
  log_->Clear();
  mgr_->DoFile("broken");
  EXPECT_EQ(ErrorsWith("broken at load"), 1);
  // This tally runs through the whole test: one traceback for the load, a second for Fails, then
  // two from Update and one from the routine, which makes the 5 checked at the end.
  EXPECT_EQ(ErrorsWith("stack traceback:"), 1);
  EXPECT_TRUE(log_->Contains("broken.lua:1: in function 'inner'"));
  mgr_->CallFunction("Fails");
  EXPECT_EQ(ErrorsWith("attempt to index local 't'"), 1);
  EXPECT_EQ(ErrorsWith("stack traceback:"), 2);
  EXPECT_EQ(Top(), 0);
  // Five frames give Update two failing and three good runs, and leave the routine enough time to
  // pass its 0.05 s wait and fail once.
  Frames(5);
  EXPECT_EQ(Number("frames"), 5);  // the looper kept raising the event
  EXPECT_EQ(ErrorsWith("update failed 1"), 1);
  EXPECT_EQ(ErrorsWith("update failed 2"), 1);
  EXPECT_EQ(ErrorsWith("routine failed"), 1);
  EXPECT_EQ(ErrorsWith("stack traceback:"), 5);
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(engine::LuaRoutines::Pending(*mgr_->lua), 0);
}

// Precompiled scripts in a bundle, as the entry script and as a module it requires: both are refused with
// the script named, and neither runs.
TEST_F(LuaManagerTest, BytecodeInABundleIsRefusedWithTheScriptNamed) {
  std::string dumped;
  {
    // A separate state produces the bytecode and is closed at the end of this block, before the
    // manager under test is woken.
    engine::LuaState maker;
    ASSERT_TRUE(maker.DoString("dumped = string.dump(function() ran = true end)"));
    lua_getglobal(maker.L(), "dumped");
    size_t n = 0;
    const char* bytes = lua_tolstring(maker.L(), -1, &n);
    // Copied with its explicit length, since bytecode may contain zero bytes, and before the pop,
    // while the Lua string is still held by the stack.
    dumped.assign(bytes, n);
    lua_pop(maker.L(), 1);
  }
  Script("game/helper", dumped);
  log_->Clear();
  Start(dumped);
  EXPECT_EQ(ErrorsWith("main.lua: precompiled bytecode is refused: scripts load as source text only"), 1);
  // The entry script's refusal ends up in the log, whereas a refused module raises through
  // require; pcall catches that error so its text can be read from err.
  EXPECT_TRUE(mgr_->lua->DoString("ok, err = pcall(require, 'game.helper')"));
  lua_getglobal(L(), "err");
  EXPECT_NE(std::string(lua_tostring(L(), -1)).find("game/helper.lua: precompiled bytecode is refused"),
            std::string::npos);
  lua_pop(L(), 1);
  lua_getglobal(L(), "ran");
  // The dumped function would set ran if either copy were executed, so nil shows that neither was.
  EXPECT_TRUE(lua_isnil(L(), -1));
  lua_pop(L(), 1);
  EXPECT_EQ(Top(), 0);
}

TEST_F(LuaManagerTest, FrameRoutinesWaitOnTheEngine) {
  Start(R"(
    events = {}
    local function mark(e) events[#events + 1] = e .. "@" .. Time.frameCount end
    function LateUpdate() if not lateSeen then lateSeen = Time.frameCount end end
    co = WrapLuaCoroutine(function()
      mark("start")
      Yield()
      mark("yield")
      WaitForSeconds(0.1)
      mark("seconds")
      WaitForEndOfFrame()
      mark("end")
      WaitForFixedUpdate()
      mark("fixed")
      coroutine.yield()
      mark("plain")
    end)
    stopped = WrapLuaCoroutine(function() WaitForSeconds(0.02) never = true end)
    StopCoroutine(stopped)
    ok, err = pcall(WaitForSeconds, 1)
  )");
  // Twelve frames have to cover the 0.1 s wait and the four other suspensions of the routine.
  Frames(12);
  lua_State* L = this->L();
  // Each event was stored as name@frame, and the pattern anchors only the name, so the order of
  // the waits is checked but not the exact frame of each.
  EXPECT_TRUE(mgr_->lua->DoString(R"(
    assert(not ok and err:find("inside a coroutine"), err)
    assert(not never)
    local want = {"start", "yield", "seconds", "end", "fixed", "plain"}
    for i, w in ipairs(want) do assert(events[i] and events[i]:find("^" .. w), tostring(events[i])) end
    assert(#events == 6)
    assert(coroutine.status(co) == "dead")
  )"));
  EXPECT_EQ(engine::LuaRoutines::Pending(*mgr_->lua), 0);
  EXPECT_EQ(lua_gettop(L), 0);
}

// Native calls at the outermost level run outside any coroutine, whichever thread carries them: a wait or
// a yield in them fails with its traceback, nothing is left pending, and the calls after it run as before.
TEST_F(LuaManagerTest, NativeCallsMayNotWait) {
  Start(R"(
    function waits() WaitForSeconds(1) end
    function yields() coroutine.yield() end
    function count(...) calls = (calls or 0) + 1; lastCount = select("#", ...) end
  )");
  log_->Clear();
  // The overload taking a vector of arguments reports failure through its result, as the
  // reference's Call does on the next line.
  EXPECT_FALSE(mgr_->CallFunction("waits", std::vector<Kestra::ScriptArg>{}));
  EXPECT_FALSE(mgr_->GetFunction("yields").Call());
  EXPECT_EQ(ErrorsWith("inside a coroutine"), 1);
  EXPECT_EQ(ErrorsWith("yield across"), 1);
  EXPECT_EQ(ErrorsWith("stack traceback:"), 2);
  // The refused wait must not have queued anything that a later frame would try to resume.
  EXPECT_EQ(engine::LuaRoutines::Pending(*mgr_->lua), 0);
  Frames(3);
  // Many arguments through the script host, and the calls after them.
  std::vector<Kestra::ScriptArg> many(300, Kestra::ScriptArg{1.0});
  EXPECT_TRUE(mgr_->CallFunction("count", many));
  EXPECT_EQ(Number("lastCount"), 300);
  EXPECT_TRUE(mgr_->CallFunction("count", std::vector<Kestra::ScriptArg>{std::string("a")}));
  // The one-argument call follows the one with 300, so a count of 1 shows that no earlier argument
  // was left behind for it.
  EXPECT_EQ(Number("lastCount"), 1);
  EXPECT_EQ(Number("calls"), 2);
  EXPECT_EQ(Top(), 0);
}

TEST_F(LuaManagerTest, CloseReleasesEverythingAndTwiceIsNothing) {
  // The script leaves three things for Close to release: an Update handler, a delegate held in a
  // global and a coroutine that is still waiting.
  Start(R"(
    function Update() updates = (updates or 0) + 1 end
    held = Velk.LuaHelper.Action(function() end)
    WrapLuaCoroutine(function() WaitForSeconds(100) end)
  )");
  Frames(2);
  EXPECT_GT(engine::LuaState::LiveReferenceCount(), refs_);
  // Kept aside because Close empties the manager's own reference; this one lets the test see when
  // the looper object itself is gone.
  engine::Ref<engine::LuaLooper> loop = mgr_->loop;
  log_->Clear();
  mgr_->Close();
  EXPECT_FALSE(mgr_->lua);
  EXPECT_FALSE(mgr_->loader);
  EXPECT_FALSE(mgr_->loop);
  EXPECT_EQ(engine::LuaState::LiveReferenceCount(), refs_);
  EXPECT_FALSE(log_->Contains("unbalanced"));
  mgr_->Close();
  Frames(2);
  EXPECT_FALSE(loop);  // destroyed at the end of the frame
  EXPECT_EQ(log_->ErrorCount(), 0);
}

TEST_F(LuaManagerTest, AScriptMayCloseItsOwnState) {
  // Close is called from inside Update, so the state being closed is the one currently running the
  // script. The checks cover the released state, the reference count and the absence of errors,
  // not whether after was set.
  Start(R"(
    function Update()
      Velk.LuaManager.Singleton():Close()
      after = true
    end
  )");
  Frames(3);
  EXPECT_FALSE(mgr_->lua);
  EXPECT_EQ(engine::LuaState::LiveReferenceCount(), refs_);
  EXPECT_EQ(log_->ErrorCount(), 0);
}

TEST_F(LuaManagerTest, DestroyingTheManagerClosesTheState) {
  Start("function Update() end");
  engine::Object::DestroyImmediate(go_);
  // Without this the fixture's teardown would destroy the same object a second time.
  go_ = nullptr;
  EXPECT_EQ(Velk::LuaManager::Singleton(), nullptr);
  EXPECT_EQ(engine::LuaState::LiveReferenceCount(), refs_);
}

TEST_F(LuaManagerTest, HelperFunctions) {
  engine::GameObject* panel = engine::GameObject::Create("PanelRoot");
  // The provider is a function asked for the object on demand. No provider is set for the net
  // manager, which is why GetNetManager gives nil in the script.
  Velk::LuaHelper::RegisterService(Velk::LuaHelper::Service::PanelManager, [panel] { return panel; });
  Start(R"(
    local H = Velk.LuaHelper
    assert(H.GetType("Velk.LuaManager").FullName == "Velk.LuaManager")
    assert(H.GetType("Velk.LuaManager").Name == "LuaManager")
    assert(H.GetType("Velk.Nothing") == nil)
    assert(H.GetPanelManager().name == "PanelRoot")
    assert(H.GetNetManager() == nil)
    calls = {}
    H.OnCallLuaFunc("abc", function(b) calls[#calls + 1] = "bytes " .. #b end)
    H.OnCallLuaFunc("abcd", nil)
    H.OnJsonCallFunc('{"token":"secret"}', function(d) calls[#calls + 1] = d end)
    H.OnJsonCallFunc("", nil)
    action = H.Action(function() calls[#calls + 1] = "action" end)
    clicked = H.VoidDelegate(function(go) calls[#calls + 1] = "click " .. go.name end)
  )");
  // The registration is not tied to this manager, so it is taken back here rather than keeping the
  // captured panel pointer beyond the test.
  Velk::LuaHelper::RegisterService(Velk::LuaHelper::Service::PanelManager, nullptr);
  EXPECT_TRUE(log_->Contains("OnCallLuaFunc length:>>3"));
  EXPECT_TRUE(log_->Contains("OnCallLuaFunc length:>>4"));
  // {"token":"secret"} has 18 characters; the log carries that length but, as checked below, not
  // the content.
  EXPECT_TRUE(log_->Contains("OnJsonCallback data:>> lenght:>>18"));
  EXPECT_TRUE(log_->Contains("OnJsonCallback data:>> lenght:>>0"));
  EXPECT_FALSE(log_->Contains("secret"));
  lua_getglobal(L(), "action");
  // Check converts the Lua value at the given index into a native callable, which is still usable
  // after the stack entries are popped.
  auto action = engine::LuaValue<std::function<void()>>::Check(L(), -1);
  lua_getglobal(L(), "clicked");
  auto clicked = engine::LuaValue<uikit::VoidDelegate>::Check(L(), -1);
  lua_pop(L(), 2);
  action();
  clicked(panel);
  // The calls with a nil callback add nothing, so the two data callbacks take entries 1 and 2 and
  // the delegates 3 and 4.
  EXPECT_TRUE(mgr_->lua->DoString(R"(
    assert(calls[1] == "bytes 3" and calls[2] == '{"token":"secret"}', calls[1])
    assert(calls[3] == "action" and calls[4] == "click PanelRoot", tostring(calls[4]))
  )"));
  // The text is 10 bytes of UTF-8 and 6 code points. The expected 7 matches UTF-16 units: five for
  // the letters and two for the final character, which needs a surrogate pair.
  EXPECT_EQ(Velk::LuaHelper::CharLength("h\xC3\xA9llo\xF0\x9F\x98\x80"), 7u);
  action = nullptr;
  clicked = nullptr;
}

}  // namespace
