/*
 * Keeps a process-wide list of binding functions and runs a sorted copy of it against a state,
 * leaving the list in the order added for Sources.
 */
#include "engine/lua/LuaBinder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/lua/LuaState.h"

namespace engine {

namespace {
struct Entry {
  int order;
  std::string name;
  LuaBinder::BindFn fn;
};
std::vector<Entry>& Entries() {
  static std::vector<Entry> e;
  return e;
}
}  // namespace

int LuaBinder::Add(int order, const char* name, BindFn fn) {
  Entries().push_back({order, name, fn});
  return 0;
}

std::vector<std::string> LuaBinder::Sources() {
  std::vector<std::string> out;
  for (auto& e : Entries()) out.push_back(e.name);
  return out;
}

void LuaBinder::BindAll(lua_State* L) {
  LuaStackCheck check(L, "LuaBinder::BindAll");
  auto entries = Entries();
  // Equal orders go by file name, and the stable sort keeps one file's functions of equal order as
  // they were added.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.order < b.order || (a.order == b.order && a.name < b.name); });
  for (auto& e : entries) {
    LuaStackCheck one(L, "a binding function");
    e.fn(L);
  }
}

}  // namespace engine
