#include "script/LuaLog.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/LuaFixture.h"

namespace {

class LuaLogTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    Velk::LuaLog::OpenLibs(state_->L());
  }
  // The messages of one kind logged by the chunk.
  std::vector<std::string> Printed(const std::string& code, engine::LogType type = engine::LogType::Log) {
    log_->Clear();
    EXPECT_TRUE(state_->DoString(code, "=print")) << code;
    std::vector<std::string> out;
    for (auto& e : log_->entries())
      if (e.type == type) out.push_back(e.message);
    return out;
  }
  std::string One(const std::string& code) {
    auto lines = Printed(code);
    EXPECT_EQ(lines.size(), 1u) << code;
    return lines.empty() ? std::string() : lines.front();
  }
};

TEST_F(LuaLogTest, PrintCases) {
  struct Case {
    const char* code;
    const char* line;
  };
  const Case cases[] = {
      {"print_log()", ""},
      {"print_log('one')", "one"},
      {"print_log(42, nil, true)", "42    nil    true"},
      {"print_log(false, 1.5, -0.25, 1e100)", "false    1.5    -0.25    1e+100"},
      {"print_log(nil)", "nil"},
      {"print_log(nil, nil)", "nil    nil"},
      {"print_log('a', '', 'b')", "a        b"},
      {"print_log({})", "{}"},
      {"print_log({}, 'after')", "{}    after"},
      {"print_log({10, 20})", "{1 = 10, 2 = 20}"},
      {"print_log({'x'}, 7, {})", "{1 = x}    7    {}"},
      {"print_log({inner = {}})", "{inner = {}}"},
      {"print_log({inner = {deep = {true}}}, 'tail')", "{inner = {deep = {1 = true}}}    tail"},
      {"print_log({[2.5] = false})", "{2.5 = false}"},
      {"print_log({[{}] = 'k'})", "{{} = k}"},
  };
  for (const Case& c : cases) EXPECT_EQ(One(c.code), c.line) << c.code;
  EXPECT_EQ(One("print_log('a\\0b')"), std::string("a\0b", 3));
}

// Two entries come in traversal order, also when the table is followed by further arguments.
TEST_F(LuaLogTest, TableEntriesInTraversalOrder) {
  auto lines = Printed(R"(
    local t = {alpha = 1, beta = 'two'}
    local parts = {}
    for k, v in pairs(t) do parts[#parts + 1] = k .. ' = ' .. tostring(v) end
    expected = '{' .. table.concat(parts, ', ') .. '}    3'
    print_log(t, 3)
    print_log(expected)
  )");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], lines[1]);
  EXPECT_TRUE(lines[0] == "{alpha = 1, beta = two}    3" || lines[0] == "{beta = two, alpha = 1}    3") << lines[0];
}

// A numeric key is printed from a copy: the number stays a number and the traversal visits every entry.
TEST_F(LuaLogTest, KeysAreReadWithoutDisturbingTheTraversal) {
  std::string line = One(R"(
    local t = {}
    for i = 1, 40 do t[i * 3] = i end
    t.name = 'n'
    print_log(t)
    for k in pairs(t) do assert(k == 'name' or type(k) == 'number', 'a key changed type') end
  )");
  for (int i = 1; i <= 40; ++i)
    EXPECT_NE(line.find(std::to_string(i * 3) + " = " + std::to_string(i)), std::string::npos) << i;
  EXPECT_NE(line.find("name = n"), std::string::npos);
  // The printed numbers on the stack were not turned into strings either.
  EXPECT_EQ(One("local n = 5; print_log(n, n + 1); assert(type(n) == 'number')"), "5    6");
}

// Functions, userdata and threads print as their type name, ":0x" and the address in upper-case hex
// without leading zeros; a null light userdata prints as nil.
TEST_F(LuaLogTest, OtherValuesPrintTheirAddress) {
  auto lines = Printed(R"(
    local f = function() end
    print_log(f, coroutine.create(f), print_log, GameObject.New("held"))
    print_log(tostring(f))
  )");
  ASSERT_EQ(lines.size(), 2u);
  std::regex form(R"((function|thread|userdata):0x[1-9A-F][0-9A-F]*)");
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    size_t next = lines[0].find("    ", at);
    parts.push_back(lines[0].substr(at, next - at));
    if (next == std::string::npos) break;
    at = next + 4;
  }
  ASSERT_EQ(parts.size(), 4u) << lines[0];
  for (auto& p : parts) EXPECT_TRUE(std::regex_match(p, form)) << p;
  EXPECT_EQ(parts[0].rfind("function:", 0), 0u);
  EXPECT_EQ(parts[1].rfind("thread:", 0), 0u);
  EXPECT_EQ(parts[2].rfind("function:", 0), 0u);
  EXPECT_EQ(parts[3].rfind("userdata:", 0), 0u);
  // The same address as Lua's own text of the function.
  std::string hex = lines[1].substr(lines[1].find("0x") + 2);
  for (auto& ch : hex) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  while (hex.size() > 1 && hex[0] == '0') hex.erase(0, 1);
  EXPECT_EQ(parts[0], "function:0x" + hex);
  lua_pushlightuserdata(state_->L(), nullptr);
  EXPECT_EQ(Velk::LuaLog::PrintVariable(state_->L(), -1), "nil");
  lua_pop(state_->L(), 1);
}

// A table that holds itself prints the inner sight as its address instead of recursing without end; a
// very deep nesting stops at a bound the same way.
TEST_F(LuaLogTest, CyclesAndDeepNestingEnd) {
  std::string self = One("local t = {}; t.me = t; print_log(t)");
  EXPECT_EQ(self.rfind("{me = table:0x", 0), 0u) << self;
  std::string deep = One(R"(
    local t = {}
    local cur = t
    for i = 1, 200 do cur.n = {}; cur = cur.n end
    print_log(t)
  )");
  EXPECT_NE(deep.find("table:0x"), std::string::npos);
  EXPECT_EQ(deep.rfind("{n = {n = ", 0), 0u);
  // A shared (not cyclic) table prints in full at each place.
  EXPECT_EQ(One("local s = {1}; print_log({a = s}, s)"), "{a = {1 = 1}}    {1 = 1}");
}

TEST_F(LuaLogTest, PrintErrorGoesToTheErrorLog) {
  auto errors = Printed("print_error('failed:', 3, {})", engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "failed:    3    {}");
  EXPECT_TRUE(Printed("print_error('x')").empty()) << "nothing on the ordinary log";
  EXPECT_EQ(Top(), 0);
}

TEST_F(LuaLogTest, PrintVariableAndStackTrace) {
  lua_State* L = state_->L();
  lua_pushinteger(L, 12);
  lua_newtable(L);
  lua_pushstring(L, "v");
  lua_setfield(L, -2, "k");
  EXPECT_EQ(Velk::LuaLog::PrintVariable(L, -2), "12");
  EXPECT_EQ(Velk::LuaLog::PrintVariable(L, -1), "{k = v}");
  EXPECT_EQ(lua_type(L, -2), LUA_TNUMBER);
  lua_settop(L, 0);
  std::string trace = Velk::LuaLog::GetStackTrace(L);
  EXPECT_EQ(trace.rfind("stack traceback:", 0), 0u) << trace;
  EXPECT_EQ(Top(), 0);
  // Without the debug library the protected call fails and its message is the result.
  ASSERT_TRUE(state_->DoString("saved_debug = debug; debug = nil"));
  EXPECT_FALSE(Velk::LuaLog::GetStackTrace(L).empty());
  EXPECT_EQ(Top(), 0);
  ASSERT_TRUE(state_->DoString("debug = saved_debug; saved_debug = nil"));
}

}  // namespace
