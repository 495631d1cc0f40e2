// kestra-bundle refuses content that would fail on the device, pointing at the file, line and column.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/EngineFixture.h"

namespace {

struct ToolRun {
  int status = -1;
  std::string output;  // stdout and stderr
};

ToolRun Bundle(const std::string& buildFile, const std::string& out, const std::string& package = "") {
  std::string cmd = std::string(KESTRA_BINARY_DIR "/tools/kestra-bundle '") + buildFile + "' --out '" + out + "'" +
                    (package.empty() ? "" : " --package '" + package + "'") + " 2>&1";
  ToolRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

void Write(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(KestraBundle, BadContentIsRefusedWithFileLineAndColumn) {
  struct Case {
    const char* name;
    std::string file;     // the content file, built into bundle "b" (or the build file itself)
    std::string text;
    std::string located;  // ":LINE:COLUMN: message" after the file's path
  };
  std::vector<Case> cases = {
      {"scene syntax", "s/S.scene.json", "{\"objects\": [\n  {\"name\": \"a\",}\n]}",
       ":2:16: syntax error while parsing object key - unexpected '}'; expected string literal"},
      {"material syntax", "m/M.mat.json", "{\n  \"shader\": nul\n}",
       ":2:16: syntax error while parsing value - invalid literal; last read: '\"shader\": nul<U+000A>'"},
      {"script syntax", "lua/bad.lua", "local t = {\n  a = 1\n  b = 2\n}\n",
       ":3:3: '}' expected (to close '{' at line 1) near 'b'"},
      {"script bytecode", "lua/compiled.lua", std::string("\x1bLJ\x02\x0a\x00", 6),
       ":1:1: a compiled chunk; scripts are built as text only"},
      {"unknown component type", "t/T.prefab.json",
       "{\"root\": {\"name\": \"R\",\n  \"components\": [{\"type\": \"No.Such\"}]}}",
       ":2:27: object 'R': unknown component type 'No.Such'"},
      {"object field of the wrong kind", "s/S.scene.json", "{\"objects\": [\n  {\"name\": 5}]}",
       ":2:12: object 'GameObject': field 'name': expected a string, got number"},
      {"component field of the wrong kind", "t/T.prefab.json",
       "{\"root\": {\"name\": \"Boot\", \"components\": [\n"
       "  {\"type\": \"Velk.GameBoot\", \"fields\": {\"bundleName\": [\"x\"]}}]}}",
       ":2:54: object 'Boot': component 'Velk.GameBoot': field 'bundleName': expected a string, got array"},
      {"asset that no bundle holds", "t/T.prefab.json",
       "{\"root\": {\"name\": \"Cam\", \"components\": [{\"type\": \"Camera\", \"fields\": {\n"
       "  \"targetTexture\": {\"bundle\": \"b\", \"asset\": \"NoSuchTexture\"}}}]}}",
       ":2:20: object 'Cam': component 'Camera': field 'targetTexture': no bundle of the build holds the asset "
       "'NoSuchTexture' of bundle 'b'"},
      {"controller clip that no bundle holds", "a/H.controller.json",
       "{\"layers\": [{\"name\": \"L\", \"states\": [\n  {\"name\": \"A\", \"clip\": {\"asset\": \"Walk\"}}]}]}",
       ":2:25: layer 'L' state 'A' \"clip\": no bundle of the build holds the asset 'Walk'"},
      {"build file syntax", "build.json", "{\"bundles\": [\n  {\"name\": \"b\" \"files\": []}]}",
       ":2:22: syntax error while parsing object - unexpected string literal; expected '}'"},
  };
  kestra_test::TempDir dir;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string root = dir / c.name;
    std::string build = root + "/build.json";
    Write(build, R"({"bundles": [{"name": "b", "files": [")" + c.file + R"("]}]})");
    Write(root + "/" + c.file, c.text);
    ToolRun r = Bundle(build, root + "/out");
    EXPECT_NE(r.status, 0);
    std::string expected = (c.file == "build.json" ? build : root + "/" + c.file) + c.located;
    EXPECT_NE(("\n" + r.output).find("\n" + expected + "\n"), std::string::npos)
        << "expected a line\n" << expected << "\nin\n" << r.output;
    EXPECT_FALSE(std::filesystem::exists(root + "/out/b")) << "nothing is written";
  }
}

TEST(KestraBundle, ReferencesToAssetsOfTheBuildAreAccepted) {
  kestra_test::TempDir dir;
  Write(dir / "build.json", R"({"bundles": [{"name": "art", "files": ["tex/Sky.png"]},
                                {"name": "b", "files": ["t/T.prefab.json", "lua/ok.lua", "a/Walk.anim.json",
                                                        "a/Hero.controller.json"]}]})");
  Write(dir / "a/Walk.anim.json", R"({"length": 0.8, "loop": true})");
  Write(dir / "a/Hero.controller.json", R"({"layers": [{"name": "L", "states": [{"name": "Walk", "clip": {"asset": "Walk"}}]}]})");
  std::filesystem::create_directories(dir / "tex");
  std::filesystem::copy_file(KESTRA_SOURCE_DIR "/content/demo/ui/logo.png", dir / "tex/Sky.png");
  Write(dir / "t/T.prefab.json", R"({"root": {"name": "Cam", "components": [{"type": "Camera", "fields": {
    "targetTexture": {"bundle": "art", "asset": "Sky"}}}]}})");
  Write(dir / "lua/ok.lua", "local t = {a = 1}\nreturn t\n");
  ToolRun r = Bundle(dir / "build.json", dir / "out");
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST(KestraBundle, ThePackagesOwnScenesAreCheckedToo) {
  kestra_test::TempDir dir;
  Write(dir / "build.json", R"({"bundles": [{"name": "b", "files": ["lua/ok.lua"]}],
    "package": {"files": [{"path": "Boot.scene.json", "name": "Scenes/Boot.scene.json"}]}})");
  Write(dir / "lua/ok.lua", "return 1\n");
  Write(dir / "Boot.scene.json", "{\"objects\": [{\"name\": \"Boot\",\n  \"components\": [{\"type\": \"Velk.NoBoot\"}]}]}");
  ToolRun r = Bundle(dir / "build.json", dir / "out", dir / "pkg");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find(dir / "Boot.scene.json" + ":2:27: object 'Boot': unknown component type 'Velk.NoBoot'"),
            std::string::npos)
      << r.output;
  EXPECT_FALSE(std::filesystem::exists(dir / "pkg"));
}

}  // namespace
