// Scene and template documents from outside: trees too deep for the engine, and values of the wrong kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/scene/SceneData.h"
#include "engine/scene/SceneManager.h"
#include "support/EngineFixture.h"

namespace {

// Has a field of each kind that the wrong-kind cases feed with bad values. The last one, after,
// shows whether reading went on past the bad field.
class Kinds : public engine::ScriptBehaviour {
 public:
  std::string title;
  int count = 0;
  std::vector<int> numbers;
  engine::Vector3 offset{0, 0, 0};
  engine::Ref<engine::GameObject> target;
  std::string after;
};

// The scene documents refer to the type and its fields by the strings given here, so they must
// match the JSON built in WrongKindCases and the messages expected there.
KESTRA_REGISTER_TYPE(Kinds, "Tests.FieldKinds", "ScriptBehaviour") {
  type.Field("title", &Kinds::title)
      .Field("count", &Kinds::count)
      .Field("numbers", &Kinds::numbers)
      .Field("offset", &Kinds::offset)
      .Field("target", &Kinds::target)
      .Field("after", &Kinds::after);
}

// An object whose "children" nest depth levels, each level named "n".
std::string Nest(int depth) {
  // Nest(3) is open, open, leaf, close, close: depth - 1 wrappers around one innermost object.
  // Loops build the text, so even 20,000 levels need no recursion here.
  std::string open = R"({"name": "n", "children": [)", close = "]}";
  std::string out;
  // Slightly more than needed, as the leaf is shorter than one open and close pair, so the string
  // is allocated once.
  out.reserve(static_cast<size_t>(depth) * (open.size() + close.size()));
  for (int i = 1; i < depth; ++i) out += open;
  out += R"({"name": "n"})";
  for (int i = 1; i < depth; ++i) out += close;
  return out;
}

// The path to the innermost object of Nest(depth): depth 3 gives "n/n/n".
std::string NPath(int depth) {
  std::string p = "n";
  for (int i = 1; i < depth; ++i) p += "/n";
  return p;
}

class SceneDataTest : public kestra_test::EngineTest {
 protected:
  void TearDown() override {
    // Bundles are unloaded while the engine still exists, before the base class takes it down.
    engine::AssetBundle::UnloadAllAssetBundles(true);
    EngineTest::TearDown();
  }
  // Loads text as the package's only scene; the scene or null.
  engine::Scene* LoadScene(const std::string& text) {
    std::string pkg = *dir_ / "package";
    std::filesystem::create_directories(pkg + "/Scenes");
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete on disk before the settings are read. The name "S" leads to Scenes/S.scene.json.
    std::ofstream(pkg + "/BuildSettings.json") << R"({"scenes": ["S"]})";
    std::ofstream(pkg + "/Scenes/S.scene.json", std::ios::trunc) << text;
    EXPECT_TRUE(eng().scenes().LoadBuildSettings(pkg));
    // Single mode replaces the scene loaded before, so a test may call this repeatedly and look
    // objects up by name without meeting those of an earlier case.
    return eng().scenes().LoadNow("S", engine::LoadSceneMode::Single);
  }
  std::string SceneFile() const { return *dir_ / "package/Scenes/S.scene.json"; }
  // Loads text as a template from a bundle made in memory; the template's root or null.
  engine::GameObject* LoadTemplate(const std::string& text) {
    // Every call makes a bundle with the same name, so the previous one is unloaded first. Don't
    // use a root returned by an earlier call after this.
    engine::AssetBundle::UnloadAllAssetBundles(true);
    auto* b = engine::AssetBundle::LoadFromMemory(
        engine::WriteBundle("handmade", {{engine::AssetKind::Template, "t.prefab.json", {text.begin(), text.end()}}}));
    EXPECT_NE(b, nullptr);
    // EXPECT_NE does not stop the function, hence the check for null.
    return b ? b->LoadAsset<engine::GameObject>("t") : nullptr;
  }
  // Bundle name and entry name joined, the way log messages refer to the template.
  static constexpr const char* kTemplateFile = "handmade/t.prefab.json";
};

TEST_F(SceneDataTest, TreesDeeperThanTheLimitAreRefusedWholeWithoutCrashing) {
  struct Case {
    int depth;
    std::string message;
  };
  // 20,000 levels is a 640 KB file; it stops at the parser's nesting limit. Just past the object limit, the
  // builder refuses it before building anything.
  std::vector<Case> cases = {
      {20000, "does not parse: line 1, column "},
      {20000, "arrays and objects nest deeper than 1024 levels"},
      {engine::kMaxObjectDepth + 1, "objects nest deeper than 256 levels; the file is refused"},
  };
  // Each object level takes two levels of JSON nesting, its object and its children array. At 257
  // objects the scene text nests 515 deep, below the parser's 1024, so the builder's own limit is
  // the one that answers. At 20,000 the parser gives up first, and two cases check both parts of
  // its message.
  for (auto& c : cases) {
    SCOPED_TRACE(c.depth);
    log_->Clear();
    // The harmless sibling comes before the deep tree, so a loader that built objects while
    // reading would leave it behind.
    engine::Scene* s = LoadScene(R"({"objects": [{"name": "Sibling"}, )" + Nest(c.depth) + "]}");
    EXPECT_TRUE(log_->Contains(SceneFile() + ": ")) << "names the file";
    EXPECT_TRUE(log_->Contains(c.message)) << c.message;
    // A refused file may give a null scene or an empty one; both are accepted, as long as it holds
    // no objects.
    if (s) {
      EXPECT_EQ(s->rootCount(), 0) << "nothing of the file is built";
    }
    EXPECT_EQ(engine::GameObject::Find("Sibling"), nullptr);

    log_->Clear();
    // A template has no such leeway: refusal must give null.
    EXPECT_EQ(LoadTemplate(R"({"root": )" + Nest(c.depth) + "}"), nullptr);
    EXPECT_TRUE(log_->Contains(kTemplateFile)) << "names the file";
    EXPECT_TRUE(log_->Contains(c.message)) << c.message;
  }
}

TEST_F(SceneDataTest, TreesAtTheLimitBuildWakeCopyAndGo) {
  // The deepest tree still accepted, one level less than the refused case above. Loading, finding,
  // copying and destroying it all have to cope with this depth.
  const int depth = engine::kMaxObjectDepth;
  ASSERT_NE(LoadScene(R"({"objects": [)" + Nest(depth) + "]}"), nullptr);
  EXPECT_EQ(log_->ErrorCount(), 0);
  engine::GameObject* deepest = engine::GameObject::Find(NPath(depth));
  ASSERT_NE(deepest, nullptr);
  // No children here proves that the path reached the innermost object and not one on the way.
  EXPECT_EQ(deepest->transform()->childCount(), 0);

  engine::GameObject* root = LoadTemplate(R"({"root": )" + Nest(depth) + "}");
  ASSERT_NE(root, nullptr);
  engine::GameObject* copy = engine::Instantiate(root);
  ASSERT_NE(copy, nullptr);
  // The search starts below the copy, so the first "n/" is dropped: "n/n/n" becomes "n/n".
  EXPECT_NE(copy->transform()->Find(NPath(depth).substr(2)), nullptr);
  EXPECT_EQ(log_->ErrorCount(), 0);
  // The next load destroys the deep scene and the copy.
  ASSERT_NE(LoadScene(R"({"objects": []})"), nullptr);
  // The template's bundle is still loaded at this point, so this also requires that a template's
  // own objects are not found as scene objects.
  EXPECT_EQ(engine::GameObject::Find(NPath(depth)), nullptr);
}

// Each case is one object under "Parent", between the siblings "Before" and "After"; its fault is logged
// with the file and the object's path, and everything else of the document loads.
struct KindCase {
  // Raw JSON text placed in the children list as it is; one case is the bare number 5, not an
  // object at all.
  std::string object;
  std::string message;  // after "FILE: "
};

std::vector<KindCase> WrongKindCases() {
  // Wraps one bad field in a component on an object named "F" and puts a good "after" field behind
  // it. ExpectTheRestLoaded looks for that name, so no other case may use it.
  auto field = [](const std::string& f, const std::string& m) {
    return KindCase{R"({"name": "F", "components": [{"type": "Tests.FieldKinds", "fields": {)" + f +
                        R"(, "after": "kept"}}]})",
                    "object 'Parent/F': component 'Tests.FieldKinds': field " + m};
  };
  // A missing or bad name falls back to "GameObject" in the path. List elements are counted from
  // 0, so the "x" in [1, "x"] is element 1. The two oversized counts fail differently if narrowed
  // carelessly: 4294967296 is 2 to the 32nd and would wrap to 0 in 32 bits, while 1e300 fits no
  // integer type.
  return {
      {R"({"name": null})", "object 'Parent/GameObject': field 'name': expected a string, got null"},
      {R"({"name": 7})", "object 'Parent/GameObject': field 'name': expected a string, got number"},
      {R"({"name": "T", "tag": 5})", "object 'Parent/T': field 'tag': expected a string, got number"},
      {R"({"name": "A", "active": "yes"})", "object 'Parent/A': field 'active': expected a boolean, got string"},
      {R"({"name": "L", "layer": "5"})", "object 'Parent/L': field 'layer': expected an integer from 0 to 31"},
      {R"({"name": "I", "id": "one"})", "object 'Parent/I': field 'id': expected an integer"},
      {R"({"name": "Tr", "transform": [1, 2, 3]})", "object 'Parent/Tr': field 'transform': expected an object"},
      {R"({"name": "P", "transform": {"position": "up"}})",
       "object 'Parent/P': field 'transform.position': expected an array of 3 numbers"},
      {R"({"name": "P", "transform": {"id": "x"}})", "object 'Parent/P': field 'transform.id': expected an integer"},
      {R"({"name": "R", "transform": {"rotation": 5}})",
       "object 'Parent/R': field 'transform.rotation': expected an array of 4 numbers"},
      {R"({"name": "C", "components": {}})", "object 'Parent/C': field 'components': expected a list"},
      {R"({"name": "K", "children": 5})", "object 'Parent/K': field 'children': expected a list"},
      {R"({"name": "N", "components": [{"type": 5}]})", "object 'Parent/N': a component without a \"type\" name"},
      {R"({"name": "E", "components": [{"type": "Tests.FieldKinds", "enabled": "no"}]})",
       "object 'Parent/E': component 'Tests.FieldKinds': field 'enabled': expected a boolean, got string"},
      {"5", "object at 'Parent' is not a JSON object"},
      field(R"("title": 5)", "'title': expected a string, got number"),
      field(R"("title": ["a"])", "'title': expected a string, got array"),
      field(R"("count": "7")", "'count': expected a number, got string"),
      field(R"("count": 1e300)", "'count': expected an integer from -2147483648 to 2147483647"),
      field(R"("count": 4294967296)", "'count': expected an integer from -2147483648 to 2147483647"),
      field(R"("numbers": {})", "'numbers': expected a list, got object"),
      field(R"("numbers": [1, "x"])", "'numbers': element 1: expected a number, got string"),
      field(R"("offset": null)", "'offset': expected an array of 3 numbers"),
      field(R"("target": {"bundle": 5, "asset": "x"})",
            "'target': expected the strings \"bundle\" and \"asset\" in an asset reference"),
      field(R"("target": {"ref": "one"})", "'target': expected an integer local id in \"ref\""),
      field(R"("target": "Parent")", "'target': expected a reference"),
  };
}

// The faulty object goes in the middle, so "After" shows that the loader continued past it and
// "Before" that it kept what it had already built.
std::string WithSiblings(const std::string& object) {
  return R"({"name": "Parent", "children": [{"name": "Before"}, )" + object + R"(, {"name": "After"}]})";
}

// A failed ASSERT leaves only this helper, not the calling test, so the caller's loop moves on to
// the next case.
void ExpectTheRestLoaded(engine::Transform* parent, const std::string& object) {
  ASSERT_NE(parent, nullptr);
  EXPECT_NE(parent->Find("Before"), nullptr);
  EXPECT_NE(parent->Find("After"), nullptr);
  // Only the cases built by the field lambda have an "F"; for the others the two siblings are the
  // whole check.
  if (engine::Transform* f = parent->Find("F")) {
    auto* k = f->gameObject()->GetComponent<Kinds>();
    ASSERT_NE(k, nullptr) << object;
    EXPECT_EQ(k->after, "kept") << "the other fields of the component are read";
  }
}

TEST_F(SceneDataTest, FieldsOfTheWrongKindAreLoggedWithFileAndPathAndSkipped) {
  for (auto& c : WrongKindCases()) {
    SCOPED_TRACE(c.object);
    log_->Clear();
    // "Next" is a second root behind "Parent", showing that the fault does not end the list of
    // root objects either.
    ASSERT_NE(LoadScene(R"({"objects": [)" + WithSiblings(c.object) + R"(, {"name": "Next"}]})"), nullptr);
    EXPECT_TRUE(log_->Contains(SceneFile() + ": " + c.message)) << c.message;
    EXPECT_NE(engine::GameObject::Find("Next"), nullptr);
    engine::GameObject* parent = engine::GameObject::Find("Parent");
    ASSERT_NE(parent, nullptr);
    ExpectTheRestLoaded(parent->transform(), c.object);
  }
}

TEST_F(SceneDataTest, TemplateFieldsOfTheWrongKindAreLoggedAndTheTemplateStillLoads) {
  for (auto& c : WrongKindCases()) {
    SCOPED_TRACE(c.object);
    log_->Clear();
    // Here "Parent" is the template's root itself, so the object paths, and with them the expected
    // messages, are the same as for scenes; only the file name in front differs.
    engine::GameObject* root = LoadTemplate(R"({"root": )" + WithSiblings(c.object) + "}");
    ASSERT_NE(root, nullptr) << "the template is not refused for one bad value";
    EXPECT_TRUE(log_->Contains(std::string(kTemplateFile) + ": " + c.message)) << c.message;
    ExpectTheRestLoaded(root->transform(), c.object);
  }
}

}  // namespace
