// kestra-bundle refuses content that would fail on the device, pointing at the file, line and column.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/render/Texture.h"
#include "engine/uikit/UIAtlas.h"
#include "support/EngineFixture.h"

namespace {

struct ToolRun {
  // The tool's exit code, or -1 for a run that popen could not start or that did not end by an
  // exit.
  int status = -1;
  std::string output;  // stdout and stderr
};

ToolRun Bundle(const std::string& buildFile, const std::string& out, const std::string& package = "") {
  // Single quotes keep a path with spaces in one shell argument, which matters because case names
  // become folder names; a path must not contain a single quote itself. Errors are redirected into
  // the one pipe that is read.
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
  // The unnamed stream closes at the end of this statement, so a tool started next reads the
  // complete file. Binary mode keeps the bytes as given, on which the expected columns depend.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(KestraBundle, BadContentIsRefusedWithFileLineAndColumn) {
  struct Case {
    const char* name;
    std::string file;     // the content file, built into bundle "b" (or the build file itself)
    std::string text;
    std::string located;  // ":LINE:COLUMN: message" after the file's path
  };
  // Lines and columns count from 1. In the scene syntax case the second line has two spaces, the
  // brace at column 3, "name" at 4 to 9, "a" at 12 to 14 and the comma at 15, so the stray brace
  // is at 16. Faults in a well-formed file are located at the value and not at its key: No.Such
  // starts at column 27, its key at 19. The compiled chunk is given with its length because it
  // contains a zero byte, where a plain literal would end.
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
      {"noise profile fault", "c/Shake.noise.json", "{\"position\": {\"x\": [\n  {\"speed\": 1}]}}",
       ":2:13: unknown key at /position/x/0/speed"},
      {"build file syntax", "build.json", "{\"bundles\": [\n  {\"name\": \"b\" \"files\": []}]}",
       ":2:22: syntax error while parsing object - unexpected string literal; expected '}'"},
  };
  kestra_test::TempDir dir;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string root = dir / c.name;
    std::string build = root + "/build.json";
    Write(build, R"({"bundles": [{"name": "b", "files": [")" + c.file + R"("]}]})");
    // This must come after the generated build file: in the build file syntax case both paths are
    // the same, and the faulty text has to replace the valid one.
    Write(root + "/" + c.file, c.text);
    ToolRun r = Bundle(build, root + "/out");
    // A run that never started has status -1 and passes here too; it is the located line below
    // that shows the content was refused for the right reason.
    EXPECT_NE(r.status, 0);
    std::string expected = (c.file == "build.json" ? build : root + "/" + c.file) + c.located;
    // The line break put before the output lets its first line match as well. With a break on both
    // ends of the expected text, the whole line must agree, path and message included.
    EXPECT_NE(("\n" + r.output).find("\n" + expected + "\n"), std::string::npos)
        << "expected a line\n" << expected << "\nin\n" << r.output;
    EXPECT_FALSE(std::filesystem::exists(root + "/out/b")) << "nothing is written";
  }
}

// Covers both ways to name an asset: the camera's texture gives the bundle art, which is not its
// own, while the controller's clip gives no bundle and is found as Walk among the files of the
// build. Assets go by file name without folder and extensions, so tex/Sky.png is Sky.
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

// The faulty scene is listed under the package's files and in no bundle, so the fault comes to
// light through the package part of the build. The message must name the source file, not the name
// the scene would have in the package.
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

// A scene's height grid is sampled when its bundle is built: the bundled scene holds the heights, the
// collider they were taken from and the note-free output; the content file itself is left alone.
TEST(KestraBundle, SceneHeightGridIsSampledAtBuildTime) {
  kestra_test::TempDir dir;
  Write(dir / "build.json", R"({"bundles": [{"name": "level", "files": ["s/Level.scene.json", "s/Plain.scene.json"]}]})");
  // The ground is a flat quad at height 1 that spans x from -0.6 to 3.4 and z from -0.3 to 1.9,
  // made of two triangles. TerSize has a scale of 5 along x, which takes the grid past the
  // ground's edge.
  const std::string level = R"({"name": "Level", "objects": [
    {"name": "Ground", "components": [{"type": "MeshCollider", "fields": {
      "vertices": [[-0.6, 1, -0.3], [3.4, 1, -0.3], [3.4, 1, 1.9], [-0.6, 1, 1.9]], "triangles": [0, 1, 2, 0, 2, 3]}}]},
    {"name": "TerSize", "tag": "TerSize", "transform": {"scale": [5, 1, 1]}},
    {"name": "Nav", "layer": 13, "components": [{"type": "Velk.TerrainNavData"}]}]})";
  Write(dir / "s/Level.scene.json", level);
  Write(dir / "s/Plain.scene.json", R"({"name": "Plain", "objects": [{"name": "Nav", "components": [{"type": "Velk.TerrainNavData"}]}]})");
  ToolRun r = Bundle(dir / "build.json", dir / "out");
  ASSERT_EQ(r.status, 0) << r.output;
  // The scene without a surface is bundled as it is, and the build says why.
  EXPECT_NE(r.output.find("kestra-bundle: note: " + (dir / "s/Plain.scene.json") + ": Can't get nav mesh data!"),
            std::string::npos)
      << r.output;
  // The bundle is read whole, since the entries of its table of contents give offsets into these
  // bytes; the scene is then parsed from its own slice.
  std::ifstream in(dir / "out/level", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  engine::BundleToc toc;
  std::string error;
  ASSERT_TRUE(engine::ReadBundleToc(bytes.data(), bytes.size(), toc, error)) << error;
  nlohmann::json scene;
  for (auto& e : toc.entries)
    if (e.name == "s/Level.scene.json")
      scene = nlohmann::json::parse(bytes.begin() + e.offset, bytes.begin() + e.offset + e.size);
  // If the bundle has no entry for the level, scene is still null; the test stops here instead of
  // looking up members that do not exist.
  ASSERT_TRUE(scene.is_object());
  const nlohmann::json& nav = scene["objects"][2];
  const nlohmann::json& grid = nav["components"][0]["fields"]["heightData"];
  // The grid is stored as parallel lists of keys and values. Columns 0, 1, 2 and 3 lie below the
  // ground's edge at 3.4, hence four keys. Each value is a column of the same form, and its two
  // keys fit rows 0 and 1, both within -0.3 to 1.9.
  EXPECT_EQ(grid["_keys"].size(), 4u) << "columns 0 to 3 lie on the ground, 4 and 5 do not";
  for (auto& column : grid["_values"]) {
    EXPECT_EQ(column["_keys"].size(), 2u);
    for (auto& h : column["_values"]) EXPECT_NEAR(h.get<double>(), 1.0, 1e-4);
  }
  // Nav came with one component, so this second one was added by the build: the ground's collider,
  // with the six indices of its two triangles.
  EXPECT_EQ(nav["components"][1]["type"], "MeshCollider");
  EXPECT_EQ(nav["components"][1]["fields"]["triangles"].size(), 6u);
  std::ifstream source(dir / "s/Level.scene.json");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>()), level);
}

}  // namespace

// Atlases: kestra-bundle packs the pictures a description names into one texture beside the atlas record,
// and refuses bad descriptions at the file, line and column of the fault.
namespace atlas {

// A picture whose every pixel tells which picture and which pixel (counted from the top) it is.
void WritePicture(const std::string& path, int id, int w, int h) {
  // Red holds the picture's id, green the column and blue the row from the top, so a pixel that is
  // moved, flipped or taken from another picture shows up. SetPixel counts rows from the bottom:
  // in a picture 12 high, row 0 goes to y 11. Width and height must stay within 256 for the casts
  // to keep positions distinct.
  engine::Texture2D t(w, h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      t.SetPixel(c, h - 1 - r, engine::Color32{static_cast<uint8_t>(id), static_cast<uint8_t>(c), static_cast<uint8_t>(r), 200});
  // PNG is lossless, which lets the atlas test compare colours exactly.
  const std::vector<uint8_t> png = t.EncodeToPNG();
  Write(path, std::string(png.begin(), png.end()));
}

class KestraBundleAtlas : public kestra_test::EngineTest {};

// Sprites are expected in the order of the images list, then the folder's pictures. The bar takes
// the name given in the list, the others their file names, and the text file in the folder is
// passed over.
TEST_F(KestraBundleAtlas, PacksListedAndFolderPicturesIntoALoadableAtlas) {
  const std::string root = dir_->path();
  WritePicture(root + "/ui/art/bar.png", 1, 40, 12);
  WritePicture(root + "/ui/art/icons/coin.png", 2, 16, 16);
  WritePicture(root + "/ui/art/icons/gem.png", 3, 9, 21);
  Write(root + "/ui/art/icons/readme.txt", "not a picture");
  Write(root + "/build.json", R"({"bundles": [{"name": "ui", "files": ["ui/Main.atlas.json"]}]})");
  Write(root + "/ui/Main.atlas.json", R"({
    "images": [{"path": "art/bar.png", "name": "hpBar"}],
    "folder": "art/icons",
    "maxSize": 128, "shader": "UI/Atlas", "pixelSize": 0.5,
    "sprites": {"hpBar": {"borderLeft": 3, "borderRight": 4, "borderTop": 1, "borderBottom": 2},
                "gem": {"paddingLeft": 1, "paddingRight": 2, "paddingTop": 3, "paddingBottom": 4}}})");
  ToolRun r = Bundle(root + "/build.json", root + "/out");
  ASSERT_EQ(r.status, 0) << r.output;
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(root + "/out/ui");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"ui/Main.png", "ui/Main.atlas.json"}));
  // The texture and the record are both called Main, so the type is needed to tell them apart.
  auto* atlas = dynamic_cast<uikit::UIAtlas*>(bundle->LoadAsset("Main", "UIAtlas"));
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->GetListOfSprites(), (std::vector<std::string>{"hpBar", "coin", "gem"}));
  EXPECT_EQ(atlas->shaderName(), "UI/Atlas");
  EXPECT_FLOAT_EQ(atlas->pixelSize, 0.5f);
  const engine::Texture2D* tex = atlas->texture();
  ASSERT_TRUE(tex);
  // In one row the pictures take 40 + 16 + 9 = 65 pixels before any padding, one more than 64.
  // With the bar in a row below the gem the height is 12 + 21 = 33, one more than 32, so 64 is the
  // next power of two and still within maxSize.
  EXPECT_EQ(tex->width(), 64);
  EXPECT_EQ(tex->height(), 64) << "the bar does not fit beside the gem and the coin in 64 x 32";
  const uikit::UISpriteData* bar = atlas->GetSprite("hpBar");
  const uikit::UISpriteData* gem = atlas->GetSprite("gem");
  ASSERT_TRUE(bar && gem && atlas->GetSprite("coin"));
  EXPECT_EQ(std::vector<int>({bar->width, bar->height, bar->borderLeft, bar->borderRight, bar->borderTop, bar->borderBottom}),
            std::vector<int>({40, 12, 3, 4, 1, 2}));
  // The size stays that of the picture, 9 x 21: padding is recorded beside it and not added to it.
  EXPECT_EQ(std::vector<int>({gem->width, gem->height, gem->paddingLeft, gem->paddingRight, gem->paddingTop, gem->paddingBottom}),
            std::vector<int>({9, 21, 1, 2, 3, 4}));
  // The ids follow the WritePicture calls above, so the names must be walked in that same order.
  int id = 1;
  for (const char* name : {"hpBar", "coin", "gem"}) {
    const uikit::UISpriteData* s = atlas->GetSprite(name);
    for (int r = 0; r < s->height; ++r)
      for (int c = 0; c < s->width; ++c) {
        // Sprite rectangles count y from the top, GetPixel from the bottom. In this texture of
        // height 64, the top row of a sprite at y 0 is read from row 63.
        engine::Color32 got = tex->GetPixel(s->x + c, tex->height() - 1 - (s->y + r));
        ASSERT_TRUE(got.r == id && got.g == c && got.b == r && got.a == 200) << name << " " << c << "," << r;
      }
    ++id;
  }
  bundle->Unload(true);
}

TEST(KestraBundle, BadAtlasDescriptionsAreRefusedWithFileLineAndColumn) {
  struct Case {
    const char* name;
    std::string text;
    std::string located;  // ":LINE:COLUMN: message" after the description's path
  };
  // The numbers rest on the pictures written below: a.png is 20 x 10, so borders of 10 + 11 = 21
  // exceed its width and it can't fit into 16 x 16. It gives the sprite a by its file name, which
  // is why c.png may not be named a as well. As for scenes, an unknown key is located at its
  // value: "maxsize" starts at column 3, its value at 14.
  const std::vector<Case> cases = {
      {"unknown key", "{\"images\": [\"a.png\"],\n  \"maxsize\": 64}", ":2:14: unknown key \"maxsize\""},
      {"not an image", "{\"images\": [\n  \"a.png\", \"bad.png\"]}", ":2:12: bad.png: "},
      {"missing image", "{\"images\": [\n  \"none.png\"]}", ":2:3: none.png: cannot read it"},
      {"path outside", "{\"images\": [\"a.png\",\n  \"../a.png\"]}",
       ":2:3: the image path '../a.png' is not a relative path inside the atlas description's folder"},
      {"unknown sprite", "{\"images\": [\"a.png\"], \"sprites\": {\n  \"b\": {\"borderLeft\": 1}}}",
       ":2:8: no image gives the sprite 'b'"},
      {"borders too wide", "{\"images\": [\"a.png\"], \"sprites\": {\n  \"a\": {\"borderLeft\": 10, \"borderRight\": 11}}}",
       ":2:8: sprite 'a': borderLeft and borderRight (21) are wider than its image (20)"},
      {"negative border", "{\"images\": [\"a.png\"], \"sprites\": {\n  \"a\": {\"borderTop\": -1}}}",
       ":2:22: \"borderTop\" is not a whole number from 0 to 16384"},
      {"unknown sprite key", "{\"images\": [\"a.png\"], \"sprites\": {\n  \"a\": {\"border\": 1}}}",
       ":2:19: unknown key \"border\""},
      {"does not fit", "{\"images\": [\"a.png\"],\n  \"maxSize\": 16}", ":2:14: the images do not fit in a 16 x 16 texture"},
      {"max size", "{\"images\": [\"a.png\"],\n  \"maxSize\": 100}", ":2:14: \"maxSize\" is not a power of two"},
      {"padding", "{\"images\": [\"a.png\"],\n  \"padding\": -2}", ":2:14: \"padding\" is not a whole number from 0 to 64"},
      {"repeated name", "{\"images\": [\"a.png\",\n  {\"path\": \"c.png\", \"name\": \"a\"}]}",
       ":2:3: the sprite name 'a' of c.png is repeated"},
      {"no images", "{\"images\": []}", ":1:1: an atlas needs at least one image"},
      {"syntax", "{\"images\": [\"a.png\"\n  \"b.png\"]}",
       ":2:9: syntax error while parsing array - unexpected string literal; expected ']'"},
  };
  kestra_test::TempDir dir;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string root = dir / c.name;
    Write(root + "/build.json", R"({"bundles": [{"name": "b", "files": ["ui/A.atlas.json"]}]})");
    WritePicture(root + "/ui/a.png", 1, 20, 10);
    WritePicture(root + "/ui/c.png", 2, 4, 4);
    // Starts like a PNG and then breaks off, so the fault shows when the picture is decoded and
    // not because the file is absent.
    Write(root + "/ui/bad.png", "\x89PNG\r\n\x1a\n but no more");
    Write(root + "/ui/A.atlas.json", c.text);
    ToolRun r = Bundle(root + "/build.json", root + "/out");
    EXPECT_NE(r.status, 0);
    std::string expected = root + "/ui/A.atlas.json" + c.located;
    // Unlike the content test above, the end of the line is left open, because the case that is
    // not an image gives its message just up to the file name.
    EXPECT_NE(("\n" + r.output).find("\n" + expected), std::string::npos)
        << "expected a line starting\n" << expected << "\nin\n" << r.output;
    EXPECT_FALSE(std::filesystem::exists(root + "/out/b")) << "nothing is written";
  }
}

}  // namespace atlas
