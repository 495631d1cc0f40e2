// The texts of the binding layer's errors and warnings, as a script's author meets them: each says what
// went wrong and where, in the script and in the binding.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/lua/LuaRoutines.h"
#include "support/LuaFixture.h"

namespace {

// Gives each test a gadget that scripts reach as the global "gadget" and that is also registered
// with LuaRoutines, so errors can be raised through bound methods, callbacks and frame routines
// alike. Scripts run under the name cases.lua, and the tests then search the captured log for the
// expected texts.
class LuaErrorsTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    go_ = engine::GameObject::Create("gizmo");
    gadget_ = go_->AddComponent<lua_test::Gadget>();
    // Push leaves the value on the Lua stack and lua_setglobal pops it, so the stack ends as it
    // began.
    engine::LuaValue<lua_test::Gadget*>::Push(state_->L(), gadget_);
    lua_setglobal(state_->L(), "gadget");
    engine::LuaRoutines::Register(*state_, gadget_);
  }
  // The callbacks may still hold Lua functions, and a dispose with references held logs a warning,
  // so they are dropped before the base teardown runs.
  void TearDown() override {
    gadget_->onHit = nullptr;
    gadget_->transform = nullptr;
    LuaTest::TearDown();
  }
  // Runs the chunk as the script "cases.lua", whatever it raises.
  void Script(const std::string& code) { state_->DoString(code, "@cases.lua"); }
  // Joins the messages of one type, each ended by a newline, so a text with no newline of its own
  // can only match inside a single message. The result is empty when nothing of that type was
  // logged.
  std::string Messages(engine::LogType type) const {
    std::string all;
    for (auto& e : log_->entries())
      if (e.type == type) all += e.message + "\n";
    return all;
  }
  engine::GameObject* go_ = nullptr;
  lua_test::Gadget* gadget_ = nullptr;
};

// Line numbers in the texts count from the start of the script string: "\n\nObject.Destroy(nil)"
// puts the call on its third line, hence cases.lua:3.
struct TextCase {
  const char* name;
  const char* script;
  engine::LogType type;
  std::vector<std::string> texts;  // each must be in one message of that type
};

TEST_F(LuaErrorsTest, MessagesSayWhatAndWhere) {
  const TextCase cases[] = {
      {"an overload error lists the overloads",
       "local ok, err = pcall(function() local s = gadget:Describe(true) return s end)\nerror(err, 0)",
       engine::LogType::Error,
       {"cases.lua:1: Tests.Gadget.Describe: no overload takes (boolean); the overloads are (integer) -> string; "
        "(string) -> string; (Vector3) -> string; (integer, integer) -> string"}},
      {"an overload error names the objects given by class",
       "\nObject.Destroy(gadget, 'soon')",
       engine::LogType::Error,
       {"cases.lua:2: Object.Destroy: no overload takes (Tests.Gadget, string); the overloads are (Object); "
        "(Object, number)"}},
      {"an error in a callback names who took it and where",
       "local function hit(n)\n  error('hit ' .. n)\nend\ngadget.onHit = hit\ngadget:Fire(3)",
       engine::LogType::Error,
       {"callback given to Tests.Gadget.onHit at cases.lua:4: cases.lua:2: hit 3", "stack traceback:"}},
      {"a callback with a result of the wrong kind",
       "gadget.transform = function(s) return {} end\nlocal _ = gadget:Apply('x')",
       engine::LogType::Error,
       {"callback given to Tests.Gadget.transform at cases.lua:1: bad result: bad argument #-1 (string expected, "
        "got table)"}},
      {"Object.Destroy of nil", "\n\nObject.Destroy(nil)", engine::LogType::Warning,
       {"Object.Destroy: argument #1 is nil (at cases.lua:3)"}},
      {"Object.Destroy of nil with a delay", "Object.Destroy(nil, 1)", engine::LogType::Warning,
       {"Object.Destroy: argument #1 is nil (at cases.lua:1)"}},
      {"Object.DestroyImmediate of nothing", "local function f()\n  Object.DestroyImmediate()\nend\nf()",
       engine::LogType::Warning, {"Object.DestroyImmediate: argument #1 is nil (at cases.lua:2)"}},
      {"a pool registration of nil", "Velk.GameObjectPoolFunction.RegisterPoolByGameObject(nil)",
       engine::LogType::Warning, {"Velk.GameObjectPoolFunction.RegisterPoolByGameObject: argument #1 is nil (at cases.lua:1)"}},
      {"an error in a frame routine keeps the line where it was raised",
       "WrapLuaCoroutine(function()\n  local t = nil\n  return t.field\nend)",
       engine::LogType::Error,
       {"frame routine: cases.lua:3: attempt to index local 't' (a nil value)", "\n\tcases.lua:3: in function"}},
      {"an error in a thread started as a frame routine",
       "WrapLuaCoroutine(coroutine.create(function()\n  error('from a thread')\nend))", engine::LogType::Error,
       {"frame routine: cases.lua:2: from a thread", "\n\tcases.lua:2: in function"}},
      {"an error in a frame routine after a wait", "WrapLuaCoroutine(function()\n  Yield()\n  error('late')\nend)",
       engine::LogType::Error, {"frame routine: cases.lua:3: late", "\n\tcases.lua:3: in function"}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops what the previous case logged, so that its messages cannot satisfy this one.
    log_->Clear();
    Script(c.script);
    // The routine that raises 'late' does so after Yield(), so its error reaches the log only once
    // frames have resumed it.
    Frames(2);
    // Only messages of the case's type are searched, so a nil argument reported as an error
    // instead of a warning fails its case.
    const std::string got = Messages(c.type);
    for (const std::string& text : c.texts) EXPECT_NE(got.find(text), std::string::npos) << "got:\n" << got;
    // Takes the case's callbacks off the shared gadget, so the next case starts without them.
    Run("gadget.onHit = nil; gadget.transform = nil");
  }
}

// A dispose that finds references still held names each function by its source and line and says who took
// it, in the script and in the binding.
TEST_F(LuaErrorsTest, DisposeNamesTheReferencesStillHeld) {
  Script("local function hit(n) end\n\ngadget.onHit = hit\ngadget.transform = function(s)\n  return s\nend");
  engine::LuaFunctionRef byName;
  Run("function named() end");
  // The third reference beside the two callbacks. It was looked up by name, so the warning shows
  // that name in place of a binding and a script line.
  byName = state_->GetFunction("named");
  log_->Clear();
  state_->Dispose();
  const std::string got = Messages(engine::LogType::Warning);
  // Each text is searched for separately, so the order in which the references are listed does not
  // matter.
  for (const char* text : {"LuaState disposed while 3 function references are still held (unbalanced): ",
                           "the function at cases.lua:1 (callback given to Tests.Gadget.onHit at cases.lua:3)",
                           // An assignment's line is where its expression ends.
                           "the function at cases.lua:4 (callback given to Tests.Gadget.transform at cases.lua:6)",
                           "the function at test:1 (named)"})
    EXPECT_NE(got.find(text), std::string::npos) << text << "\ngot:\n" << got;
  // Released only after the dispose, which had to find all three still held.
  byName.Reset();
  gadget_->onHit = nullptr;
  gadget_->transform = nullptr;
}

}  // namespace
