/*
 * Finds faults in content in two passes and reports each at its place in the source text.
 * CheckContentFile looks at one file by itself, compiling a script or parsing a JSON document.
 * CheckContentReferences builds scenes, templates and module assets just for the errors this
 * gives, with the whole file list at hand to tell whether a referenced asset exists. It skips a
 * file that doesn't parse without a message, so the first pass must have run on the same files for
 * that fault to be seen.
 */
#include "engine/assets/ContentCheck.h"

#include <lua.hpp>

#include <cctype>
#include <memory>
#include <stdexcept>

#include "engine/assets/AssetBundle.h"
#include "engine/core/Debug.h"
#include "engine/core/JsonText.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneData.h"

namespace engine {

namespace {

// Lists the kinds that aren't parsed as JSON, so a kind added to AssetKind counts as a JSON
// document unless it is named here.
bool IsDocument(AssetKind k) {
  return k != AssetKind::Text && k != AssetKind::Texture && k != AssetKind::Manifest && k != AssetKind::NavMesh &&
         k != AssetKind::Font && k != AssetKind::AudioClip;
}

bool IsScript(const ContentFile& f) {
  std::string p = f.path;
  for (char& c : p) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return f.kind == AssetKind::Text && p.size() > 4 && p.compare(p.size() - 4, 4, ".lua") == 0;
}

std::string_view Text(const ContentFile& f) {
  return {reinterpret_cast<const char*>(f.bytes->data()), f.bytes->size()};
}

// The offset of the first byte of a 1-based line.
size_t LineStart(std::string_view text, size_t line) {
  size_t at = 0;
  for (size_t l = 1; l < line && at < text.size(); ++at)
    if (text[at] == '\n') ++l;
  return at;
}

// LuaJIT names the line ("x:3: '=' expected near 'y'") but not the column: the column is where the token it
// names first stands on that line, else 1.
bool CheckScript(const ContentFile& f, std::vector<std::string>& errors) {
  std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
  if (!L) return true;
  std::string_view text = Text(f);
  // The '=' makes Lua use "x" as it stands for the chunk name, which gives the "x:LINE:" prefix
  // taken apart below. Mode "t" refuses precompiled chunks. The chunk is loaded but never run.
  if (luaL_loadbufferx(L.get(), text.data(), text.size(), "=x", "t") == 0) return true;
  std::string message = lua_tostring(L.get(), -1) ? lua_tostring(L.get(), -1) : "does not compile";
  size_t line = 1, offset = 0;
  if (message.rfind("x:", 0) == 0) {
    size_t colon = message.find(':', 2);
    if (colon != std::string::npos && colon > 2) {
      line = std::strtoul(message.substr(2, colon - 2).c_str(), nullptr, 10);
      message = message.substr(colon + 1);
      if (!message.empty() && message.front() == ' ') message.erase(0, 1);
    }
  }
  if (message.find("wrong mode") != std::string::npos) message = "a compiled chunk; scripts are built as text only";
  offset = LineStart(text, line);
  // The text " near '" is 7 characters long, so the token starts at near + 7 and stops before the
  // closing quote. The search runs on the text cut at the line's end, which keeps out matches on
  // later lines while positions still count from the start of the file. A token that isn't on the
  // line, such as '<eof>', leaves the offset at the line's start.
  size_t near = message.rfind(" near '");
  if (near != std::string::npos && message.size() > near + 8 && message.back() == '\'') {
    std::string token = message.substr(near + 7, message.size() - near - 8);
    size_t end = text.find('\n', offset);
    size_t at = text.substr(0, end == std::string_view::npos ? text.size() : end).find(token, offset);
    if (!token.empty() && at != std::string_view::npos) offset = at;
  }
  errors.push_back(LocatedMessage(f.path, text, offset, message));
  return false;
}

struct NoLog {
  NoLog() { Debug::SetConsoleOutput(false); }
  ~NoLog() { Debug::SetConsoleOutput(true); }
};

// An asset of another module's kind goes through that module's builder, with references the build cannot
// satisfy refused at their field.
template <class Holds>
void CheckDataAsset(const ContentFile& f, DataAssetBuilder builder, const Holds& holds,
                    std::vector<std::string>& errors) {
  std::string_view text = Text(f);
  Json j;
  if (!ParseJsonText(text, j) || !j.is_object()) return;  // reported by CheckContentFile
  FieldReader reader;
  // A reference that can be met still yields null, as the check loads no real asset; one that
  // can't is thrown into the builder.
  reader.assets = [&](const std::string& bundle, const std::string& asset, const TypeInfo*) -> Object* {
    if (!holds(bundle, asset))
      throw std::runtime_error("no bundle of the build holds the asset '" + asset + "'" +
                               (bundle.empty() ? std::string() : " of bundle '" + bundle + "'"));
    return nullptr;
  };
  DataAssetBuild build{j, reader, true};
  std::unique_ptr<Object> made;
  try {
    made = builder(build);
  } catch (const std::exception& e) {
    // An exception that leaves the builder is reported like a null result, at whatever pointer the
    // builder had set by then.
    build.error = e.what();
  }
  if (made) return;
  size_t offset = 0;
  if (!build.pointer.empty()) JsonPointerOffset(text, build.pointer, offset);
  errors.push_back(LocatedMessage(f.path, text, offset, build.error));
}

}  // namespace

std::string LocatedMessage(const std::string& file, std::string_view text, size_t offset, const std::string& message) {
  size_t line = 1, column = 1;
  JsonLineColumn(text, offset, line, column);
  return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

bool CheckContentFile(const ContentFile& f, std::vector<std::string>& errors) {
  if (IsScript(f)) return CheckScript(f, errors);
  if (!IsDocument(f.kind)) return true;
  Json j;
  JsonTextError e;
  if (ParseJsonText(Text(f), j, &e)) return true;
  errors.push_back(LocatedMessage(f.path, Text(f), e.offset, e.message));
  return false;
}

void CheckContentReferences(const std::vector<ContentFile>& files, std::vector<std::string>& errors) {
  // Whether a bundle of the build (any, for an empty bundle name) holds the asset.
  auto holds = [&](const std::string& bundle, const std::string& asset) {
    for (const ContentFile& f : files) {
      if (f.bundle.empty()) continue;  // a file of the package, not of a bundle
      // A reference may give the full bundle name or the part before its first dot. A file in
      // "ui.hd" answers to "ui" and "ui.hd", but not to "ui.sd".
      if (!bundle.empty() && f.bundle != bundle && f.bundle.substr(0, f.bundle.find('.')) != bundle) continue;
      if (AssetNameMatches(f.name, asset)) return true;
    }
    return false;
  };
  NoLog quiet;
  for (const ContentFile& f : files) {
    if (DataAssetBuilder builder = FindDataAssetBuilder(f.kind)) {
      CheckDataAsset(f, builder, holds, errors);
      continue;
    }
    if (f.kind != AssetKind::Scene && f.kind != AssetKind::Template) continue;
    std::string_view text = Text(f);
    SceneDocument doc;
    std::string error;
    if (!ParseSceneDocument(std::string(text), f.path, doc, error)) continue;  // reported by CheckContentFile
    Scene scratch(0, "check", "", -1);
    // A reference the build cannot satisfy is refused through the builder, so that it is reported at its
    // field like every other fault; one it can is left empty.
    auto resolver = [&](const std::string& bundle, const std::string& asset, const TypeInfo*) -> Object* {
      if (!holds(bundle, asset))
        throw std::runtime_error("no bundle of the build holds the asset '" + asset + "'" +
                                 (bundle.empty() ? std::string() : " of bundle '" + bundle + "'"));
      return nullptr;
    };
    BuildResult built = BuildObjects(doc, &scratch, nullptr, false, resolver);
    const std::string prefix = f.path + ": ";
    for (size_t i = 0; i < built.errors.size(); ++i) {
      std::string message = built.errors[i];
      // LocatedMessage puts the path in front again, so a path the builder already gave is cut off
      // to keep it from appearing twice.
      if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
      size_t offset = 0;
      // Errors and pointers are matched by index; an error without a pointer is reported at the
      // start of the file.
      if (i < built.errorPointers.size()) JsonPointerOffset(text, built.errorPointers[i], offset);
      errors.push_back(LocatedMessage(f.path, text, offset, message));
    }
  }
}

}  // namespace engine
