#pragma once
// A component with every kind of member the binder exposes, for the binder tests and the benchmark.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/lua/LuaValue.h"
#include "engine/math/Math.h"

namespace lua_test {

// Counts its live instances, to show that no destructor is skipped when a bound call fails.
struct Tracked {
  static int live;
  int value = 0;
  explicit Tracked(int v) : value(v) { ++live; }
  Tracked(const Tracked& o) : value(o.value) { ++live; }
  Tracked(Tracked&& o) noexcept : value(o.value) { ++live; }
  ~Tracked() { --live; }
};

class Gadget : public engine::ScriptBehaviour {
 public:
  enum class Mode { Off = 0, Slow = 1, Fast = 2 };
  int count = 0;
  Mode mode = Mode::Off;
  engine::Vector3 offset{0, 0, 0};
  engine::Color tint;
  std::function<void(int)> onHit;
  std::function<std::string(std::string)> transform;

  double Add(double a, double b) { return a + b; }
  std::string Describe(int n) { return "int:" + std::to_string(n); }
  std::string Describe(const std::string& s) { return "string:" + s; }
  std::string Describe(engine::Vector3 v) { return "vector:" + engine::math::ToString(v); }
  std::string Describe(int a, int b) { return "pair:" + std::to_string(a + b); }
  engine::Vector3 Scale(engine::Vector3 v, float k) { return v * k; }
  engine::Color Brighter(engine::Color c) const { return {c.r * 2, c.g * 2, c.b * 2, c.a}; }
  void Fire(int n) {
    if (onHit) onHit(n);
  }
  std::string Apply(const std::string& s) { return transform ? transform(s) : s; }
  void Throw() { throw std::runtime_error("gadget failure"); }
  int TakeTracked(Tracked t, int n) {
    if (n < 0) throw std::runtime_error("negative");
    return t.value + n;
  }
  Gadget* Self() { return this; }
  engine::LuaByteBuffer Bytes() const { return {std::string("a\0b", 3)}; }
  int ByteCount(const engine::LuaByteBuffer& b) const { return static_cast<int>(b.bytes.size()); }
  std::vector<int> Numbers() const { return {1, 2, 3}; }
  int Sum(const std::vector<int>& v) const {
    int s = 0;
    for (int x : v) s += x;
    return s;
  }
  std::map<std::string, int> Table() const { return {{"a", 1}, {"b", 2}}; }
  Mode GetMode() const { return mode; }
  void SetMode(Mode m) { mode = m; }

  static float scale;
  static float GetScale() { return scale; }
  static void SetScale(float s) { scale = s; }
  static int Twice(int n) { return n * 2; }
};

}  // namespace lua_test

template <>
struct engine::LuaValue<lua_test::Tracked> {
  static void Push(lua_State* L, const lua_test::Tracked& t) { lua_pushnumber(L, t.value); }
  static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
  static lua_test::Tracked Check(lua_State* L, int idx) {
    return lua_test::Tracked(LuaValue<int>::Check(L, idx));
  }
};

namespace lua_test {
// Binds Gadget into the state (the tests call it; it is no global binding).
void BindGadget(lua_State* L);
}  // namespace lua_test

#include "engine/lua/LuaState.h"
#include "support/EngineFixture.h"

namespace kestra_test {

class LogCapture;

// Runs every function of the table that require(module) returns, each on its own as a case named in the
// failures. The log is cleared before each case; a case may call the global expect_logged(text), which returns
// how many messages so far contain text and accepts errors that contain it. A case fails when it raised, left
// the stack unbalanced or logged an error it did not accept. afterEach (optional) runs after each case.
// Returns the number of cases.
int RunLuaCases(engine::LuaState& state, LogCapture& log, const std::string& module,
                const std::function<void(const std::string&)>& afterEach = {});

// An engine with a started state that reads modules from tests/data/lua; the engine's classes and Gadget
// are bound. Teardown checks that the state left no reference and no unbalanced stack behind.
class LuaTest : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs a chunk; fails the test when it raised an error.
  void Run(const std::string& code);
  // Gives the cases the global run_frames(n), which steps this engine by n frames.
  void BindRunFrames();
  int Top() const { return lua_gettop(state_->L()); }
  // Errors logged since the last Clear that contain text.
  int Logged(const std::string& text) const { return log_->Count(text); }
  // Runs the cases of a module of tests/data/lua on this state, as RunLuaCases above.
  int RunCases(const std::string& module, const std::function<void(const std::string&)>& afterEach = {}) {
    return RunLuaCases(*state_, *log_, module, afterEach);
  }

  std::unique_ptr<engine::LuaFileReader> reader_;
  std::unique_ptr<engine::LuaState> state_;
  int refsAtStart_ = 0;
  int unbalancedAtStart_ = 0;
};

}  // namespace kestra_test
