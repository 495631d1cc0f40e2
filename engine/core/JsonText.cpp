#include "engine/core/JsonText.h"

namespace engine {

std::string JsonTextError::Text() const {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

void JsonLineColumn(std::string_view text, size_t offset, size_t& line, size_t& column) {
  line = 1;
  column = 1;
  if (offset > text.size()) offset = text.size();
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
}

namespace {

// The offset of the first bracket that opens a level deeper than maxDepth, or npos. Brackets inside
// strings do not count; the scan needs no memory, so it is safe on any input.
size_t TooDeepAt(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string_view::npos;
}

// nlohmann's messages start with "[json.exception.parse_error.101] parse error at line 1, column 2: ";
// the position is given separately.
std::string BareMessage(const std::string& what) {
  size_t p = what.find("] ");
  std::string m = p == std::string::npos ? what : what.substr(p + 2);
  if (m.rfind("parse error", 0) == 0) {
    size_t colon = m.find(": ");
    if (colon != std::string::npos) m = m.substr(colon + 2);
  }
  return m;
}

}  // namespace

bool ParseJsonText(std::string_view text, nlohmann::json& out, JsonTextError* error, int maxDepth) {
  auto fail = [&](size_t offset, std::string message) {
    if (error) {
      error->offset = offset;
      error->message = std::move(message);
      JsonLineColumn(text, offset, error->line, error->column);
    }
    return false;
  };
  size_t deep = TooDeepAt(text, maxDepth);
  if (deep != std::string_view::npos)
    return fail(deep, "arrays and objects nest deeper than " + std::to_string(maxDepth) + " levels");
  try {
    out = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    // byte is the 1-based count of the bytes read, the last of them the one that failed.
    return fail(e.byte > 0 ? e.byte - 1 : 0, BareMessage(e.what()));
  } catch (const nlohmann::json::exception& e) {
    return fail(0, BareMessage(e.what()));
  }
  return true;
}

}  // namespace engine
