/*
 * Checks that ParseJsonText reports where and why a text is malformed and that it limits nesting
 * depth. One table of texts covers syntax faults, excessive depth and a valid text; a second test
 * stands exactly on the depth limit.
 */
#include "engine/core/JsonText.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonText, FaultsGiveTheirLineAndColumn) {
  struct Case {
    std::string text;
    size_t line, column;
    std::string message;
  };
  std::vector<Case> cases = {
      {"{\"a\": 1,\n \"b\": tru}", 2, 10, "syntax error while parsing value - invalid literal; last read: 'tru}'"},
      {"{\n  \"a\": [1, 2\n}", 3, 1, "syntax error while parsing array - unexpected '}'; expected ']'"},
      {"", 1, 1, "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {"{\"a\": 1} x", 1, 10, "syntax error while parsing value - unexpected end of input; expected end of input"},
      {"\n\n[" + std::string(2000, '['), 3, 1025, "arrays and objects nest deeper than 1024 levels"},
      {"{\"s\": \"[[[\\\"[\"}", 0, 0, ""},  // brackets inside strings do not nest
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    nlohmann::json j;
    engine::JsonTextError e;
    bool ok = engine::ParseJsonText(c.text, j, &e);
    // An empty message marks a text that must parse.
    if (c.message.empty()) {
      EXPECT_TRUE(ok) << e.Text();
      continue;
    }
    ASSERT_FALSE(ok);
    EXPECT_EQ(e.line, c.line);
    EXPECT_EQ(e.column, c.column);
    // Only the first 30 characters are compared, so the rest of the parser's wording may differ.
    EXPECT_NE(e.message.find(c.message.substr(0, 30)), std::string::npos) << e.message;
  }
}

TEST(JsonText, NestingUpToTheLimitParses) {
  nlohmann::json j;
  std::string at = std::string(engine::kMaxJsonDepth, '[') + std::string(engine::kMaxJsonDepth, ']');
  EXPECT_TRUE(engine::ParseJsonText(at, j));
  // One more pair of brackets takes the same text over the limit.
  EXPECT_FALSE(engine::ParseJsonText("[" + at + "]", j));
}

}  // namespace
