// kestra-lua-api: writes the Lua API reference (docs/lua-api.md) from what a real state offers the scripts.
//
// It wakes the Lua state owner on an engine of its own, as a game does, with the binder's record
// installed: every binding runs into the state and notes its classes, members and enums. The plain
// globals come from the lists beside their installation; each one listed must be present in the state, and
// any global the state has that no list names is shown as well, so the reference cannot miss one.
//
//   kestra-lua-api                 the reference on stdout
//   kestra-lua-api --out FILE      written to FILE
//   kestra-lua-api --check FILE    exit 1 with a message when FILE differs from what would be written
#include <lua.hpp>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Scheduler.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaApi.h"
#include "engine/scene/SceneManager.h"
#include "script/LuaManager.h"

namespace {

namespace fs = std::filesystem;
using engine::LuaApiClass;
using engine::LuaApiEnum;
using engine::LuaApiMember;
using engine::LuaApiRecord;
using engine::LuaGlobalDoc;

constexpr const char* kRegenerate = "./scripts/lua-api";

int Usage(int code) {
  std::fprintf(code ? stderr : stdout,
               "usage: kestra-lua-api [--out FILE | --check FILE]\n"
               "  writes the Lua API reference (docs/lua-api.md) on stdout, or to FILE with --out;\n"
               "  --check FILE exits 1 when FILE differs from it. Regenerate the committed file with %s\n",
               kRegenerate);
  return code;
}

// Pushes the value at a dotted path from the globals, or nil; creates nothing.
void PushPath(lua_State* L, const std::string& path) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_pushnil(L);
      return;
    }
    lua_getfield(L, -1, part.c_str());
    lua_remove(L, -2);
    if (dot == std::string::npos) return;
    start = dot + 1;
  }
}

bool HasModule(lua_State* L, const std::string& name) {
  bool found = false;
  for (const char* where : {"package.preload", "package.loaded"}) {
    PushPath(L, where);
    if (lua_istable(L, -1)) {
      lua_getfield(L, -1, name.c_str());
      found = found || !lua_isnil(L, -1);
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  return found;
}

std::set<std::string> GlobalNames(lua_State* L) {
  std::set<std::string> names;
  lua_pushnil(L);
  while (lua_next(L, LUA_GLOBALSINDEX)) {
    if (lua_type(L, -2) == LUA_TSTRING) names.insert(lua_tostring(L, -2));
    lua_pop(L, 1);
  }
  return names;
}

// The globals of a plain state with the standard libraries, which the reference does not describe.
std::set<std::string> StandardGlobals() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  std::set<std::string> names = GlobalNames(L);
  lua_close(L);
  return names;
}

std::string Head(const std::string& path) { return path.substr(0, path.find('.')); }
std::string Parent(const std::string& path) {
  size_t dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(0, dot);
}
std::string Last(const std::string& path) { return path.substr(path.rfind('.') + 1); }
std::string WithDoc(std::string line, const std::string& doc) { return doc.empty() ? line : line + ": " + doc; }

struct Reference {
  const LuaApiRecord& record;
  std::vector<LuaGlobalDoc> globals;
  std::vector<std::pair<std::string, std::string>> others;  // name, what it is
};

void WriteMembers(std::ostream& out, const LuaApiClass& c, LuaApiMember::Kind kind, const char* heading) {
  std::vector<const LuaApiMember*> members;
  for (const LuaApiMember& m : c.members)
    if (m.kind == kind) members.push_back(&m);
  if (members.empty()) return;
  std::stable_sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->name < b->name; });
  out << "\n" << heading << ":\n\n";
  const std::string self = Last(c.name);
  for (const LuaApiMember* m : members) {
    switch (kind) {
      case LuaApiMember::Kind::Method:
      case LuaApiMember::Kind::Function: {
        const std::string call = kind == LuaApiMember::Kind::Method ? self + ":" + m->name : c.name + "." + m->name;
        if (m->raw) out << "- " << WithDoc("`" + call + "(...)` (checks its own arguments)", m->doc) << "\n";
        for (size_t i = 0; i < m->overloads.size(); ++i)
          out << "- " << WithDoc("`" + call + m->overloads[i]() + "`", i == 0 ? m->doc : std::string()) << "\n";
        break;
      }
      default: {
        const std::string name = kind == LuaApiMember::Kind::Property ? self + "." + m->name : c.name + "." + m->name;
        std::string line = "`" + name + ": " + (m->type ? m->type() : std::string("any")) + "`";
        if (!m->writable) line += " (read-only)";
        out << "- " << WithDoc(line, m->doc) << "\n";
      }
    }
  }
}

void WriteEnum(std::ostream& out, const LuaApiEnum& e, const char* level) {
  out << "\n" << level << " enum `" << e.path << "`\n\n";
  if (!e.doc.empty()) out << e.doc << "\n\n";
  for (auto& [name, value] : e.values) out << "- `" << name << "` = " << value << "\n";
}

std::string Render(const Reference& ref) {
  std::ostringstream out;
  out << "# Lua API reference\n\n"
      << "<!-- Generated by tools/kestra-lua-api; do not edit. Regenerate with " << kRegenerate << " -->\n\n"
      << "Everything a game's scripts can reach: the globals the state and its owner install, the hooks that "
         "native code calls when the scripts define them, and every bound class, grouped by namespace. This file "
         "is generated from the binder and from the lists kept beside the globals; CI fails when it is out of "
         "date. Regenerate it with `"
      << kRegenerate << "`.\n\n"
      << "Notation: `Class:Method(argument types) -> result` is called on an object (`obj:Method(...)`), "
         "`Namespace.Class.Function(...)` on the class table, and `Class.property: type` is read (and written "
         "unless read-only) on an object. Several lines for one name are its overloads, tried in that order: "
         "the first whose argument count and kinds fit is called. Types: `integer`, `number`, `string`, "
         "`boolean`, `function`, `any`, `T[]` (an array table), `table<K, V>`, `T?` (T or nil), "
         "`function(A) -> R` (a script function that native code calls), and the class names below; an "
         "object argument also takes nil. Vectors and colours are tables copied by value.\n";

  // Globals by group, in the order the groups first appear in a fixed list, then any others by name.
  static const char* kGroupOrder[] = {"Every state", "Value types", "Logging", "Frame routines", "Modules",
                                      "Hooks", "Developer hooks"};
  std::map<std::string, std::vector<const LuaGlobalDoc*>> groups;
  for (const LuaGlobalDoc& g : ref.globals) groups[g.group].push_back(&g);
  std::vector<std::string> order(std::begin(kGroupOrder), std::end(kGroupOrder));
  for (auto& [name, entries] : groups)
    if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
  out << "\n## Globals\n";
  for (const std::string& group : order) {
    auto it = groups.find(group);
    if (it == groups.end()) continue;
    auto entries = it->second;
    std::stable_sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return std::string(a->name) < b->name; });
    out << "\n### " << group << "\n\n";
    if (group == "Hooks" || group == "Developer hooks")
      out << "Global functions that the scripts define and native code calls by name (nothing happens when "
             "one is not defined).\n\n";
    for (const LuaGlobalDoc* g : entries) {
      std::string line = "`";
      line += g->kind == LuaGlobalDoc::Kind::Module ? std::string("require(\"") + g->name + "\")" : std::string(g->name);
      line += std::string(g->signature) + "`";
      out << "- " << WithDoc(line, g->doc) << "\n";
    }
  }
  if (!ref.others.empty()) {
    out << "\n### Other globals\n\n";
    for (auto& [name, what] : ref.others) out << "- `" << name << "`: " << what << "\n";
  }

  // Classes and enums by namespace; an enum inside a class goes with the class.
  std::map<std::string, std::vector<const LuaApiClass*>> spaces;
  for (auto& [name, c] : ref.record.classes) spaces[Parent(name)].push_back(&c);
  std::map<std::string, std::vector<const LuaApiEnum*>> classEnums, spaceEnums;
  for (auto& [path, e] : ref.record.enums) {
    if (ref.record.classes.count(Parent(path)))
      classEnums[Parent(path)].push_back(&e);
    else
      spaceEnums[Parent(path)].push_back(&e);
  }
  for (auto& [space, list] : spaceEnums) spaces[space];
  out << "\n## Namespaces\n\n";
  for (auto& [space, list] : spaces) {
    std::string title = space.empty() ? "(global)" : space;
    out << "- " << title << ":";
    for (const LuaApiClass* c : list) out << " `" << c->name << "`";
    for (const LuaApiEnum* e : spaceEnums[space]) out << " `" << e->path << "`";
    out << "\n";
  }
  for (auto& [space, list] : spaces) {
    out << "\n## " << (space.empty() ? "Global namespace" : "Namespace `" + space + "`") << "\n";
    for (const LuaApiClass* c : list) {
      out << "\n### `" << c->name << "`\n";
      if (c->info && c->info->base) out << "\nDerives from `" << c->info->base->name << "` (and has its members).\n";
      if (!c->doc.empty()) out << "\n" << c->doc << "\n";
      if (c->members.empty() && !classEnums.count(c->name)) out << "\nNo members of its own.\n";
      WriteMembers(out, *c, LuaApiMember::Kind::Property, "Properties");
      WriteMembers(out, *c, LuaApiMember::Kind::Method, "Methods");
      WriteMembers(out, *c, LuaApiMember::Kind::StaticProperty, "Class properties");
      WriteMembers(out, *c, LuaApiMember::Kind::Function, "Functions");
      for (const LuaApiEnum* e : classEnums[c->name]) WriteEnum(out, *e, "####");
    }
    for (const LuaApiEnum* e : spaceEnums[space]) WriteEnum(out, *e, "###");
  }
  return out.str();
}

// Checks the lists against the state and finds the globals that nothing describes. False (with the
// reasons on stderr) when a listed global is missing.
bool Survey(lua_State* L, Reference& ref) {
  bool ok = true;
  std::set<std::string> described;
  for (auto& [name, c] : ref.record.classes) described.insert(Head(name));
  for (auto& [path, e] : ref.record.enums) described.insert(Head(path));
  for (const LuaGlobalDoc& g : ref.globals) {
    if (g.kind == LuaGlobalDoc::Kind::Hook) continue;
    if (g.kind == LuaGlobalDoc::Kind::Module) {
      if (!HasModule(L, g.name)) {
        std::fprintf(stderr, "kestra-lua-api: the module \"%s\" is listed but not in the state\n", g.name);
        ok = false;
      }
      continue;
    }
    PushPath(L, g.name);
    bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!present) {
      std::fprintf(stderr, "kestra-lua-api: the global \"%s\" is listed but not in the state\n", g.name);
      ok = false;
    }
    described.insert(Head(g.name));
  }
  const std::set<std::string> standard = StandardGlobals();
  for (const std::string& name : GlobalNames(L)) {
    if (standard.count(name) || described.count(name) || name.rfind("__", 0) == 0) continue;
    lua_getglobal(L, name.c_str());
    std::string what = std::string("a ") + luaL_typename(L, -1) + " that no list describes";
    for (auto& [cname, c] : ref.record.classes) {
      PushPath(L, cname);
      bool same = lua_rawequal(L, -1, -2) != 0;
      lua_pop(L, 1);
      if (same) {
        what = "the class table of `" + cname + "`, by a second name";
        break;
      }
    }
    lua_pop(L, 1);
    ref.others.emplace_back(name, what);
  }
  return ok;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, check;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") return Usage(0);
    if ((a == "--out" || a == "--check") && i + 1 < argc)
      (a == "--out" ? out : check) = argv[++i];
    else
      return Usage(2);
  }

  std::vector<std::string> errors;
  engine::Debug::SetConsoleOutput(false);
  int handler = engine::Debug::AddHandler([&](const std::string& message, const std::string&, engine::LogType t) {
    if (t != engine::LogType::Log) errors.push_back(message);
  });

  std::string text;
  bool ok = true;
  {
    // The engine's folders are a temporary one: the state owner reads nothing from them.
    fs::path dir = fs::temp_directory_path() / ("kestra-lua-api-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    engine::EngineOptions options;
    options.app.persistentDataPath = options.app.streamingAssetsPath = options.app.dataPath =
        options.app.temporaryCachePath = dir.string();
    {
      LuaApiRecord record;
      engine::Engine eng(options);
      eng.scenes().CreateScene("LuaApi");
      Kestra::Scheduler::CreateAtStart();
      engine::GameObject* go = engine::GameObject::Create("LuaManager");
      Velk::LuaManager* manager = go->AddComponent<Velk::LuaManager>();
      lua_State* L = manager && manager->lua ? manager->lua->L() : nullptr;
      if (!L) {
        std::fprintf(stderr, "kestra-lua-api: the Lua state owner made no state\n");
        ok = false;
      } else {
        Reference ref{record, engine::LuaGlobalDocs(), {}};
        ok = Survey(L, ref);
        text = Render(ref);
      }
      engine::Object::DestroyImmediate(go);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  engine::Debug::RemoveHandler(handler);
  for (const std::string& e : errors) std::fprintf(stderr, "kestra-lua-api: logged while binding: %s\n", e.c_str());
  if (!ok || !errors.empty()) return 1;

  if (!check.empty()) {
    if (ReadFile(check) == text) return 0;
    std::fprintf(stderr,
                 "kestra-lua-api: %s is not what the bindings give: the Lua API changed and the reference was not "
                 "regenerated. Run %s and commit the result.\n",
                 check.c_str(), kRegenerate);
    return 1;
  }
  if (out.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file << text;
  if (!file.flush()) {
    std::fprintf(stderr, "kestra-lua-api: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
