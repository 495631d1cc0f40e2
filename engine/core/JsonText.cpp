/*
 * Turns JSON text from outside into nlohmann values and reports a failure as a byte offset with
 * its line and column. ParseJsonText scans the raw brackets for depth, then runs the library
 * parser; both kinds of failure pass through one lambda that fills JsonTextError.
 * JsonPointerOffset works apart from that: it builds no document but walks the raw text with the
 * Skip helpers, which check little syntax, so it relies on text that already parses.
 */
#include "engine/core/JsonText.h"

#include <cstdlib>
#include <cstring>
#include <vector>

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
      // The byte after a backslash is jumped over, so an escaped quote does not end the string.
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

// The tokens of a JSON pointer, unescaped ("~1" is "/", "~0" is "~").
std::vector<std::string> PointerTokens(std::string_view pointer) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < pointer.size() && pointer[i] == '/') {
    std::string t;
    for (++i; i < pointer.size() && pointer[i] != '/'; ++i) {
      // Each escape is consumed as a pair in one pass, so "~01" becomes "~1" and not "/".
      if (pointer[i] == '~' && i + 1 < pointer.size()) {
        t += pointer[i + 1] == '1' ? '/' : '~';
        ++i;
      } else {
        t += pointer[i];
      }
    }
    out.push_back(std::move(t));
  }
  return out;
}

// Skips a string starting at text[i] == '"'; its decoded value into out when out is given.
size_t SkipString(std::string_view text, size_t i, std::string* out) {
  size_t start = i;
  for (++i; i < text.size() && text[i] != '"'; ++i)
    if (text[i] == '\\') ++i;
  size_t end = i < text.size() ? i + 1 : i;
  if (out) {
    nlohmann::json j = nlohmann::json::parse(text.substr(start, end - start), nullptr, false);
    *out = j.is_string() ? j.get<std::string>() : std::string();
  }
  return end;
}

size_t SkipSpace(std::string_view text, size_t i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  return i;
}

// Skips one value starting at text[i], nested ones included, without recursion.
size_t SkipValue(std::string_view text, size_t i) {
  int depth = 0;
  // The body runs at least once, so a scalar ends the loop at depth 0, while a container goes on
  // until its own bracket closes: from 0 in "[1,[2]],3" the result is 7.
  do {
    i = SkipSpace(text, i);
    if (i >= text.size()) return i;
    char c = text[i];
    if (c == '"') {
      i = SkipString(text, i, nullptr);
    } else if (c == '[' || c == '{') {
      ++depth;
      ++i;
    } else if (c == ']' || c == '}') {
      --depth;
      ++i;
    } else if (c == ',' || c == ':') {
      ++i;
    } else {
      while (i < text.size() && !strchr(",]} \t\r\n", text[i])) ++i;
    }
  } while (depth > 0);
  return i;
}

}  // namespace

bool JsonPointerOffset(std::string_view text, std::string_view pointer, size_t& offset) {
  size_t i = SkipSpace(text, 0);
  // At the start of each round i is at the first byte of the current value. For "/a/1" in
  // {"a":[5,6]} it goes from 0 to 5 to 8.
  for (const std::string& token : PointerTokens(pointer)) {
    if (i >= text.size()) return false;
    if (text[i] == '{') {
      i = SkipSpace(text, i + 1);
      bool found = false;
      while (i < text.size() && text[i] == '"') {
        std::string key;
        i = SkipSpace(text, SkipString(text, i, &key));
        if (i >= text.size() || text[i] != ':') return false;
        i = SkipSpace(text, i + 1);
        if (key == token) {
          found = true;
          break;
        }
        i = SkipSpace(text, SkipValue(text, i));
        if (i < text.size() && text[i] == ',') i = SkipSpace(text, i + 1);
      }
      if (!found) return false;
    } else if (text[i] == '[') {
      char* end = nullptr;
      unsigned long index = std::strtoul(token.c_str(), &end, 10);
      // The whole token must be a number, so "1x" and "-" are refused.
      if (token.empty() || *end) return false;
      i = SkipSpace(text, i + 1);
      for (unsigned long n = 0; n < index; ++n) {
        if (i >= text.size() || text[i] == ']') return false;
        i = SkipSpace(text, SkipValue(text, i));
        if (i >= text.size() || text[i] != ',') return false;
        i = SkipSpace(text, i + 1);
      }
      // Index 0 of an empty array gets here without a loop round and stops at the "]".
      if (i >= text.size() || text[i] == ']') return false;
    } else {
      return false;
    }
  }
  offset = i;
  return true;
}

bool ParseJsonObjectText(std::string_view text, nlohmann::json& out, std::string& error) {
  JsonTextError e;
  if (!ParseJsonText(text, out, &e)) {
    error = e.Text();
    return false;
  }
  // out already holds the parsed value here, even though the call fails.
  if (!out.is_object()) {
    error = "not a JSON object";
    return false;
  }
  return true;
}

bool ParseJsonText(std::string_view text, nlohmann::json& out, JsonTextError* error, int maxDepth) {
  auto fail = [&](size_t offset, std::string message) {
    if (error) {
      error->offset = offset;
      error->message = std::move(message);
      JsonLineColumn(text, offset, error->line, error->column);
    }
    return false;
  };
  // Runs before the parser, so a document that is too deep never gets built.
  size_t deep = TooDeepAt(text, maxDepth);
  if (deep != std::string_view::npos)
    return fail(deep, "arrays and objects nest deeper than " + std::to_string(maxDepth) + " levels");
  try {
    // A throw leaves before the assignment, so out keeps its former value on failure.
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
