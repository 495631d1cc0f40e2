#pragma once
// Parsing JSON that comes from outside (package files, bundles, downloads): a nesting limit, so that no
// reader that walks a document recursively (copies, dumps, the object builder) can run out of stack, and
// errors that say where (line and column), so that tools can point at the spot.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// How deep arrays and objects may nest in a document from outside. Scenes nest two levels for each level
// of objects ("children": [ {...} ]), so this leaves room for every object tree the builder accepts.
constexpr int kMaxJsonDepth = 1024;

struct JsonTextError {
  std::string message;  // without the position, e.g. "syntax error while parsing value - invalid literal"
  size_t offset = 0;    // byte offset of the fault
  size_t line = 1;      // 1-based
  size_t column = 1;    // 1-based, in bytes
  // "line L, column C: message"
  std::string Text() const;
};

// Parses text into out; false with the fault and its position when it does not parse or nests deeper
// than maxDepth.
bool ParseJsonText(std::string_view text, nlohmann::json& out, JsonTextError* error = nullptr,
                   int maxDepth = kMaxJsonDepth);

// ParseJsonText for a file whose top is an object; false with the fault's text ("line 2, column 5: ..." or
// "not a JSON object") in error.
bool ParseJsonObjectText(std::string_view text, nlohmann::json& out, std::string& error);

// The byte offset where the value at a JSON pointer ("/objects/0/name") starts in text, which must parse;
// false when there is no such value.
bool JsonPointerOffset(std::string_view text, std::string_view pointer, size_t& offset);

// The 1-based line and column of a byte offset.
void JsonLineColumn(std::string_view text, size_t offset, size_t& line, size_t& column);

}  // namespace engine
