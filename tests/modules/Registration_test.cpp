// After kestra::RegisterAll() (this program's main calls it), every type and Lua binding that a library's
// sources name is there: each registration macro of the tree reached the program, none dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/lua/LuaBinder.h"
#include "kestra/Modules.h"

namespace {

namespace fs = std::filesystem;

// The folders of the tree's libraries, as the build lists them ("engine/physics,core,...").
std::vector<std::string> LibraryFolders() {
  std::vector<std::string> out;
  std::stringstream in(KESTRA_LIBRARY_FOLDERS);
  for (std::string f; std::getline(in, f, ',');)
    if (!f.empty()) out.push_back(f);
  return out;
}

struct Uses {
  std::set<std::string> typeNames;
  std::map<std::string, int> bindingsPerFile;  // path in the tree -> uses of KESTRA_LUA_BINDING
};

// The registration macro uses in the libraries' sources, comments and macro definitions left out.
Uses ScanSources() {
  static const std::regex type(R"(^\s*KESTRA_REGISTER_TYPE\(\s*[^,]+,\s*"([^"]+)\")");
  static const std::regex binding(R"(^\s*KESTRA_LUA_BINDING\()");
  Uses uses;
  const fs::path root(KESTRA_SOURCE_DIR);
  for (const std::string& folder : LibraryFolders()) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
      std::ifstream in(entry.path());
      const std::string rel = fs::relative(entry.path(), root).generic_string();
      std::smatch m;
      for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, m, type)) uses.typeNames.insert(m[1]);
        if (std::regex_search(line, binding)) uses.bindingsPerFile[rel]++;
      }
    }
  }
  return uses;
}

std::string InTree(const std::string& path) {
  const std::string root = fs::path(KESTRA_SOURCE_DIR).generic_string() + "/";
  return path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
}

TEST(Registration, EveryTypeInTheSourcesIsRegistered) {
  const Uses uses = ScanSources();
  ASSERT_GT(uses.typeNames.size(), 20u) << "the scan found too few types; is KESTRA_SOURCE_DIR right?";
  std::vector<std::string> missing;
  for (const std::string& name : uses.typeNames)
    if (!engine::TypeRegistry::Get().Find(name)) missing.push_back(name);
  EXPECT_TRUE(missing.empty()) << "not registered: " << ::testing::PrintToString(missing);
}

TEST(Registration, EveryLuaBindingInTheSourcesIsAdded) {
  const Uses uses = ScanSources();
  ASSERT_GT(uses.bindingsPerFile.size(), 10u);
  std::map<std::string, int> added;
  for (const std::string& file : engine::LuaBinder::Sources()) added[InTree(file)]++;
  for (const auto& [file, count] : uses.bindingsPerFile) EXPECT_EQ(added[file], count) << file;
}

TEST(Registration, ASecondCallAddsNothing) {
  const size_t bindings = engine::LuaBinder::Sources().size();
  std::map<std::string, size_t> fields;
  for (const engine::TypeInfo* t : engine::TypeRegistry::Get().All()) fields[t->name] = t->fields.size();
  kestra::RegisterAll();
  engine::physics::RegisterModule();
  EXPECT_EQ(engine::LuaBinder::Sources().size(), bindings);
  for (const engine::TypeInfo* t : engine::TypeRegistry::Get().All()) EXPECT_EQ(t->fields.size(), fields[t->name]) << t->name;
}

}  // namespace
