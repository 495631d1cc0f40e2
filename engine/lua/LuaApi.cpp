/*
 * Stores what the generated reference needs: the installed record of bound classes and enums, and
 * a process-wide list of global docs.
 */
#include "engine/lua/LuaApi.h"

namespace engine {

namespace {
LuaApiRecord* g_record = nullptr;

std::vector<LuaGlobalDoc>& GlobalDocs() {
  static std::vector<LuaGlobalDoc> docs;
  return docs;
}
}  // namespace

// The result points into a vector, so adding another member to this class may invalidate it.
LuaApiMember& LuaApiClass::Member(LuaApiMember::Kind kind, const std::string& memberName) {
  for (LuaApiMember& m : members)
    if (m.kind == kind && m.name == memberName) return m;
  members.push_back({});
  members.back().kind = kind;
  members.back().name = memberName;
  return members.back();
}

// Records nest like a stack: each restores the one it replaced, so destroy them in reverse order
// of creation.
LuaApiRecord::LuaApiRecord() : previous_(g_record) { g_record = this; }
LuaApiRecord::~LuaApiRecord() { g_record = previous_; }
LuaApiRecord* LuaApiRecord::Current() { return g_record; }

LuaApiClass& LuaApiRecord::Class(const std::string& name) {
  LuaApiClass& c = classes[name];
  c.name = name;
  return c;
}

LuaApiEnum& LuaApiRecord::Enum(const std::string& path) {
  LuaApiEnum& e = enums[path];
  e.path = path;
  return e;
}

int LuaAddGlobalDocs(const LuaGlobalDoc* docs, size_t count) {
  GlobalDocs().insert(GlobalDocs().end(), docs, docs + count);
  return 0;
}

const std::vector<LuaGlobalDoc>& LuaGlobalDocs() { return GlobalDocs(); }

}  // namespace engine
