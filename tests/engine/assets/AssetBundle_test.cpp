/*
 * Builds a small set of real bundles on disk for a test, opens them through AssetBundle and checks
 * what comes back: asset lookup, templates and their copies, scenes, the manifest, async requests,
 * unloading, and the errors for damaged input. The bundles refer to one another: scenes/arena
 * depends on chars.hd, which depends on common, so tests open common along with the bundles that
 * use it. Spinner and GameConfig are script types carried by the bundled content, and a global
 * counter of Awake calls tells a dormant template from a live copy. Loaded bundles and shader
 * names are global state, so the fixture's TearDown unloads all bundles before the engine goes
 * down.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/assets/AssetBundle.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/scene/SceneManager.h"
#include "support/BundleContent.h"
#include "support/EngineFixture.h"

namespace {

using engine::AssetBundle;
using engine::Ref;

// Counts Awake calls over all Spinners, whichever object they sit on. It is global because the
// engine, not the test, creates the components; SetUp puts it back to 0.
int g_awakes = 0;

// A component with one field of each kind that loading and copying treat differently: a plain
// value, a reference to an asset, and a reference to another component in the same tree. An asset
// reference must stay the same in a copy, while the partner must be redirected to the copy's own
// component.
class Spinner : public engine::ScriptBehaviour {
 public:
  float speed = 0;
  Ref<engine::Material> material;
  Ref<Spinner> partner;
  void Awake() override { ++g_awakes; }
};

// A data object that belongs to no GameObject. Its icon refers to a sprite in another bundle, so
// loading it has to resolve a reference across bundles.
class GameConfig : public engine::ScriptableObject {
 public:
  std::string title;
  int level = 0;
  Ref<engine::Sprite> icon;
};

// Stored content refers to the type and its fields by these strings, so they have to agree with
// the test content. The registered fields are what loading fills in and what Instantiate carries
// over to a copy.
KESTRA_REGISTER_TYPE(Spinner, "Tests.Spinner", "ScriptBehaviour") {
  type.Field("speed", &Spinner::speed);
  type.Field("material", &Spinner::material);
  type.Field("partner", &Spinner::partner);
}
KESTRA_REGISTER_TYPE(GameConfig, "Tests.GameConfig", "ScriptableObject") {
  type.Field("title", &GameConfig::title);
  type.Field("level", &GameConfig::level);
  type.Field("icon", &GameConfig::icon);
}

// Reads raw bytes: binary mode prevents newline translation, and istreambuf_iterator does not skip
// whitespace as istream_iterator would. A file that cannot be opened gives an empty vector, which
// is why a caller that indexes into the result checks its size first.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
// Truncating matters because the damaged-bytes test writes cases of different lengths to the same
// path; without it the tail of a longer case could survive a shorter one. An empty vector leaves
// an empty file, which is itself one of those cases.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class AssetBundleTest : public kestra_test::EngineTest {
 protected:
  // The base set-up runs first, then the bundles are built anew, so a test can change or unload
  // what it likes without affecting the next one.
  void SetUp() override {
    EngineTest::SetUp();
    g_awakes = 0;
    out_ = *dir_ / "out";
    built_ = kestra_test::BuildTestBundles(out_);
  }
  // Unloading with true also destroys the assets taken from the bundles. It comes before the base
  // TearDown, while the engine still exists, and lets the next test start with no bundle loaded,
  // which the tests that count loaded bundles rely on.
  void TearDown() override {
    AssetBundle::UnloadAllAssetBundles(true);
    EngineTest::TearDown();
  }
  std::string Path(const std::string& bundle) const { return out_ + "/" + bundle; }
  // Records a failure and returns null when the bundle does not open. EXPECT is used because
  // gtest's ASSERT macros need a function returning void, so a caller that must not go on with
  // null has to assert for itself.
  AssetBundle* Open(const std::string& bundle) {
    AssetBundle* b = AssetBundle::LoadFromFile(Path(bundle));
    EXPECT_NE(b, nullptr) << bundle;
    return b;
  }

  std::string out_;
  // The bundles stand here in build order, the same order the manifest lists them in: index 0 is
  // common and index 1 is lua.
  engine::BundleBuildResult built_;
};

TEST_F(AssetBundleTest, LoadsEveryAssetTypeAndListsItsNames) {
  AssetBundle* common = Open("common");
  ASSERT_NE(common, nullptr);
  EXPECT_EQ(common->name(), "common");
  EXPECT_EQ(common->GetAllAssetNames(), (std::vector<std::string>{"shaders/Unlit.shader.json", "ui/logo.png",
                                                                   "ui/Icon.sprite.json", "materials/Hero.mat.json"}));
  EXPECT_TRUE(common->GetAllScenePaths().empty());
  // Lookup ignores case and accepts the bare file name without folder or extension, as well as the
  // full path.
  EXPECT_TRUE(common->Contains("LOGO"));
  EXPECT_TRUE(common->Contains("ui/logo.png"));
  EXPECT_FALSE(common->Contains("missing"));

  auto* tex = common->LoadAsset<engine::Texture2D>("logo");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 2);
  EXPECT_EQ(tex->height(), 2);
  // Rows are kept from the bottom: (0,0) is the image's lower left pixel.
  EXPECT_EQ(tex->GetPixel32(0, 0), (engine::Color32{0, 0, 255, 255}));
  // White at alpha 128 shows that colours are kept unmultiplied: premultiplied, the pixel would
  // read 128, 128, 128, 128.
  EXPECT_EQ(tex->GetPixel32(1, 0), (engine::Color32{255, 255, 255, 128}));
  EXPECT_EQ(tex->GetPixel32(0, 1), (engine::Color32{255, 0, 0, 255}));
  EXPECT_EQ(common->LoadAsset("ui/logo.png", "Texture"), tex) << "the same object every time, by a base type too";
  EXPECT_EQ(common->LoadAsset<engine::Material>("logo"), nullptr) << "wrong type";

  // Here just the last extension of Unlit.shader.json is left off, while "Hero" below leaves off
  // both parts of .mat.json. Both forms have to find the asset.
  auto* shader = common->LoadAsset<engine::Shader>("Unlit.shader");
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->name(), "Kestra/Unlit");
  EXPECT_EQ(shader->renderQueue, 3000);
  EXPECT_EQ(shader->keywords, (std::vector<std::string>{"FOG_ON"}));
  EXPECT_EQ(engine::Shader::Find("Kestra/Unlit"), shader) << "a loaded shader is found by its name";
  // Unlike asset names in a bundle, shader names are matched with their case.
  EXPECT_EQ(engine::Shader::Find("kestra/unlit"), nullptr);

  auto* mat = common->LoadAsset<engine::Material>("Hero");
  ASSERT_NE(mat, nullptr);
  // Comparing pointers shows that the material refers to the very objects loaded above and not to
  // second copies of them.
  EXPECT_EQ(mat->shader.Get(), shader);
  EXPECT_EQ(mat->mainTexture(), tex);
  // The material's own queue differs from the 3000 of its shader, so this would fail if the
  // shader's value were taken.
  EXPECT_EQ(mat->renderQueue, 2450);
  EXPECT_FLOAT_EQ(mat->GetFloat("_Cutoff"), 0.25f);
  EXPECT_EQ(mat->color(), (engine::Color{1, 0.5f, 0, 1}));
  EXPECT_TRUE(mat->IsKeywordEnabled("RIM"));

  auto* sprite = common->LoadAsset<engine::Sprite>("Icon");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->texture.Get(), tex);
  EXPECT_EQ(sprite->rect, (engine::Rect{0, 0, 1, 2}));
  EXPECT_EQ(sprite->pivot, (engine::Vector2{0, 1}));
  EXPECT_FLOAT_EQ(sprite->pixelsPerUnit, 32);

  EXPECT_EQ(common->LoadAllAssets().size(), 4u);
  // Filtering by the base type Texture finds the Texture2D, and the shader, sprite and material
  // are left out.
  EXPECT_EQ(common->LoadAllAssets(engine::TypeRegistry::Get().Of<engine::Texture>()), std::vector<engine::Object*>{tex});

  AssetBundle* lua = Open("lua");
  auto* text = lua->LoadAsset<engine::TextAsset>("main.lua.bytes");
  ASSERT_NE(text, nullptr);
  // The object's name loses just the last extension, so main.lua.bytes becomes main.lua, and that
  // shorter name finds it again in any case.
  EXPECT_EQ(text->name(), "main.lua");
  EXPECT_EQ(text->text(), "-- entry\nprint_log(\"main\")\n");
  EXPECT_EQ(lua->LoadAsset<engine::TextAsset>("MAIN.LUA"), text);
  EXPECT_EQ(log_->ErrorCount(), 0);
  common->Unload(true);
  EXPECT_EQ(engine::Shader::Find("Kestra/Unlit"), nullptr) << "gone with its bundle";
}

TEST_F(AssetBundleTest, ScriptableObjectReadsItsFieldsAndAssetReferences) {
  // The config lies in chars.hd and its icon in common, so common is opened first to give the
  // reference a loaded bundle to resolve in.
  AssetBundle* common = Open("common");
  AssetBundle* chars = Open("chars.hd");
  auto* cfg = chars->LoadAsset<GameConfig>("Config");
  ASSERT_NE(cfg, nullptr);
  EXPECT_EQ(cfg->title, "Kestra");
  EXPECT_EQ(cfg->level, 7);
  EXPECT_EQ(cfg->icon.Get(), common->LoadAsset<engine::Sprite>("Icon"));
  // Asking by the base type gives the object already loaded, not another one.
  EXPECT_EQ(chars->LoadAsset<engine::ScriptableObject>("Config"), cfg);
}

TEST_F(AssetBundleTest, TemplateStaysDormantAndInstantiatesIntoTheActiveScene) {
  AssetBundle* common = Open("common");
  AssetBundle* chars = Open("chars.hd");
  auto* prefab = chars->LoadAsset<engine::GameObject>("Hero");
  ASSERT_NE(prefab, nullptr);
  EXPECT_EQ(prefab->name(), "Hero");
  EXPECT_EQ(engine::GameObject::Find("Hero"), nullptr) << "templates are in no scene";
  EXPECT_EQ(g_awakes, 0);
  auto* spin = chars->LoadAsset<Spinner>("Hero");
  ASSERT_NE(spin, nullptr) << "a component type gives the root's component";
  EXPECT_EQ(spin->gameObject(), prefab);
  EXPECT_EQ(spin->material.Get(), common->LoadAsset<engine::Material>("Hero"));
  ASSERT_TRUE(spin->partner);
  EXPECT_EQ(spin->partner->gameObject()->name(), "Weapon");
  // Running frames gives an Awake that was merely put off the chance to happen, so the count of 0
  // covers more than the moment of loading.
  Frames(2);
  EXPECT_EQ(g_awakes, 0) << "the template is never awoken";

  engine::GameObject* copy = engine::Instantiate(prefab);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Hero(Clone)");
  EXPECT_EQ(copy->scene(), engine::SceneManager::GetActiveScene());
  // One Awake for the Spinner on the root and one for its partner on Weapon. No frame runs in
  // between, so both happen inside Instantiate.
  EXPECT_EQ(g_awakes, 2);
  auto* cs = copy->GetComponent<Spinner>();
  EXPECT_FLOAT_EQ(cs->speed, 4.5f);
  EXPECT_EQ(cs->material.Get(), spin->material.Get()) << "asset references keep pointing at the asset";
  ASSERT_TRUE(cs->partner);
  // The copy's partner sits on a child of the copy. Had the reference been copied as it was, the
  // parent would be the template.
  EXPECT_EQ(cs->partner->gameObject()->Parent(), copy) << "references inside the tree follow the copy";
  EXPECT_EQ(copy->transform()->position(), (engine::Vector3{1, 2, 3}));
}

TEST_F(AssetBundleTest, SceneInALoadedBundleLoadsThroughTheSceneManager) {
  Open("common");
  Open("chars.hd");
  AssetBundle* arena = Open("scenes/arena");
  EXPECT_TRUE(arena->isStreamedSceneAssetBundle());
  EXPECT_EQ(arena->GetAllScenePaths(), std::vector<std::string>{"scenes/Arena.scene.json"});
  EXPECT_EQ(arena->LoadAsset("Arena"), nullptr) << "scenes are no assets";
  // Opening the bundle is enough to make its scene known to the scene manager, both by short name
  // and by full path; nothing has been loaded from it yet.
  EXPECT_TRUE(eng().scenes().HasScene("Arena"));
  EXPECT_TRUE(eng().scenes().HasScene("scenes/Arena.scene.json"));

  ASSERT_TRUE(engine::SceneManager::LoadScene("Arena"));
  // A true result from LoadScene means the request was accepted. The frame lets the change of
  // scene take place before the active scene is examined.
  Frames(1);
  engine::Scene* s = engine::SceneManager::GetActiveScene();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->name(), "Arena");
  engine::GameObject* root = engine::GameObject::Find("Arena Root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetComponent<Spinner>()->material.Get(),
            AssetBundle::FindLoaded("common")->LoadAsset<engine::Material>("Hero"));

  auto op = engine::SceneManager::LoadSceneAsync("Arena", engine::LoadSceneMode::Additive);
  ASSERT_NE(op, nullptr);
  // The limit of 5 frames turns a load that never completes into a failed check instead of an
  // endless loop.
  for (int i = 0; i < 5 && !op->isDone(); ++i) Frames(1);
  EXPECT_TRUE(op->isDone());
  // Additive mode keeps the Arena that was already loaded, so the same scene is present twice.
  EXPECT_EQ(engine::SceneManager::sceneCount(), 2);

  // Even when the objects are kept, unloading withdraws the scene's names, and a later LoadScene
  // by that name is refused.
  arena->Unload(false);
  EXPECT_FALSE(eng().scenes().HasScene("Arena"));
  EXPECT_FALSE(engine::SceneManager::LoadScene("Arena"));
}

TEST_F(AssetBundleTest, ManifestListsBundlesVariantsAndDependencies) {
  AssetBundle* mb = Open("AssetBundle");
  auto* m = mb->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetAllAssetBundles(),
            (std::vector<std::string>{"common", "lua", "chars.hd", "chars.sd", "scenes/arena"}));
  EXPECT_EQ(m->GetAllAssetBundlesWithVariant(), (std::vector<std::string>{"chars.hd", "chars.sd"}));
  EXPECT_EQ(m->GetVariantsOf("chars"), (std::vector<std::string>{"chars.hd", "chars.sd"}));
  EXPECT_TRUE(m->GetVariantsOf("common").empty());
  // The direct list stops at chars.hd; the full list on the next line goes on through it to
  // common.
  EXPECT_EQ(m->GetDirectDependencies("scenes/arena"), std::vector<std::string>{"chars.hd"});
  EXPECT_EQ(m->GetAllDependencies("scenes/arena"), (std::vector<std::string>{"chars.hd", "common"}));
  EXPECT_TRUE(m->GetAllDependencies("common").empty());
  // An unknown name gives an empty list, the same answer as for a bundle without dependencies.
  EXPECT_TRUE(m->GetAllDependencies("nothing").empty());
  // Guards the indexing below, where position 1 has to be lua.
  ASSERT_EQ(built_.bundles.size(), 5u);
  EXPECT_EQ(m->GetAssetBundleHash("lua"), built_.bundles[1].md5);
  EXPECT_EQ(m->GetAssetBundleCrc("lua"), built_.bundles[1].crc);
  // The recorded CRC is the one LoadFromFile checks.
  EXPECT_NE(AssetBundle::LoadFromFile(Path("lua"), m->GetAssetBundleCrc("lua")), nullptr);

  m->Add({"chars.ld", "", 0, {}});
  m->Add({"chars.hd", "", 0, {}});
  EXPECT_EQ(m->GetVariantsOf("chars"), (std::vector<std::string>{"chars.hd", "chars.sd", "chars.ld"}))
      << "an added variant joins the index once, a replaced one keeps its place";
}

TEST_F(AssetBundleTest, ManifestDependenciesSurviveCyclesAndLongChains) {
  engine::AssetBundleManifest m;
  std::string error;
  ASSERT_TRUE(m.Read(R"({"bundles": [{"name": "a", "dependencies": ["b", "c"]}, {"name": "b", "dependencies": ["a", "c"]},
                                      {"name": "c", "dependencies": ["b", "d"]}]})",
                     error))
      << error;
  // The walk goes depth first and leaves out the bundle asked about. From a it takes b, skips a,
  // takes c under b, then d under c. From c it takes b, then a under b, and d last; a
  // breadth-first walk would give b, d, a.
  EXPECT_EQ(m.GetAllDependencies("a"), (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_EQ(m.GetAllDependencies("c"), (std::vector<std::string>{"b", "a", "d"}));
  engine::AssetBundleManifest chain;
  // Each n(i) depends on n(i+1), so the last entry, n19999, names n20000, which has no entry of
  // its own. It still counts: n1 to n20000 make 20000 names. A walk that recursed once per link
  // would need a stack as deep as the chain.
  for (int i = 0; i < 20000; ++i) chain.Add({"n" + std::to_string(i), "", 0, {"n" + std::to_string(i + 1)}});
  EXPECT_EQ(chain.GetAllDependencies("n0").size(), 20000u);

  // Wrong top-level type, no bundle list, an entry without a name, a repeated name, a dependency
  // that is no string, and a negative CRC. Read has to refuse each one with false.
  for (const char* bad : {"[]", "{}", R"({"bundles": [{"hash": "x"}]})", R"({"bundles": [{"name": "a"}, {"name": "a"}]})",
                          R"({"bundles": [{"name": "a", "dependencies": [1]}]})", R"({"bundles": [{"name": "a", "crc": -1}]})"}) {
    engine::AssetBundleManifest bm;
    EXPECT_FALSE(bm.Read(bad, error)) << bad;
  }
}

// A release of 100,000 bundles reads; the builder refuses a build over the reader's limit.
TEST_F(AssetBundleTest, ManifestLimitIsFarAboveAHundredThousandBundles) {
  engine::AssetBundleManifest big;
  for (int i = 0; i < 100000; ++i) big.Add({"b" + std::to_string(i), "h", 0, {}});
  engine::AssetBundleManifest read;
  std::string error;
  // Writing and reading back covers both directions, and the hash of the last entry shows that the
  // end of the list arrived too.
  ASSERT_TRUE(read.Read(big.Write(), error)) << error;
  EXPECT_EQ(read.GetAllAssetBundles().size(), 100000u);
  EXPECT_EQ(read.GetAssetBundleHash("b99999"), "h");

  // An empty string means the count is accepted. The limit itself is still allowed, and one more
  // is refused with a message that gives both numbers.
  EXPECT_EQ(engine::CheckBundleCount(engine::kMaxManifestBundles), "");
  EXPECT_EQ(engine::CheckBundleCount(engine::kMaxManifestBundles + 1),
            "the build lists 4194305 bundles; a manifest holds at most 4194304");
}

TEST_F(AssetBundleTest, AsyncLoadsCompleteOnALaterFrame) {
  auto req = AssetBundle::LoadFromFileAsync(Path("common"));
  ASSERT_NE(req, nullptr);
  // The request exists at once but carries no result until a frame has run, even for a small file
  // on disk.
  EXPECT_FALSE(req->isDone());
  EXPECT_EQ(req->assetBundle(), nullptr);
  Frames(1);
  ASSERT_TRUE(req->isDone());
  AssetBundle* b = req->assetBundle();
  ASSERT_NE(b, nullptr);

  auto areq = b->LoadAssetAsync("logo", engine::TypeRegistry::Get().Of<engine::Texture2D>());
  EXPECT_FALSE(areq->isDone());
  Frames(1);
  ASSERT_TRUE(areq->isDone());
  EXPECT_EQ(areq->asset(), b->LoadAsset("logo"));

  // Requests that fail must complete as well, with a null result; code waiting on isDone would
  // otherwise wait forever.
  auto missing = AssetBundle::LoadFromFileAsync(Path("nope"));
  auto none = b->LoadAssetAsync("nope");
  Frames(1);
  EXPECT_TRUE(missing->isDone());
  EXPECT_EQ(missing->assetBundle(), nullptr);
  EXPECT_TRUE(none->isDone());
  EXPECT_EQ(none->asset(), nullptr);
  EXPECT_TRUE(log_->Contains("Unable to open archive file"));

  // A request on a bundle unloaded before it ran completes empty.
  auto late = b->LoadAssetAsync("logo");
  // This comes before the frame that would have served the request. The unload destroys the bundle
  // object, so b must not be used from here on; the request itself is still valid to ask.
  b->Unload(true);
  Frames(1);
  EXPECT_TRUE(late->isDone());
  EXPECT_EQ(late->asset(), nullptr);
}

TEST_F(AssetBundleTest, OpeningTheSameFileTwiceGivesAWorkingBundle) {
  AssetBundle* first = Open("common");
  AssetBundle* second = AssetBundle::LoadFromFile(Path("common"));
  ASSERT_NE(second, nullptr);
  // Both ways of opening the file again, direct and async, hand back the bundle already loaded, so
  // the list of loaded bundles keeps a single entry and no error is logged.
  EXPECT_EQ(second, first);
  EXPECT_NE(second->LoadAsset<engine::Texture2D>("logo"), nullptr);
  auto req = AssetBundle::LoadFromFileAsync(Path("common"));
  Frames(1);
  EXPECT_EQ(req->assetBundle(), first);
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
  EXPECT_EQ(log_->ErrorCount(), 0);
}

TEST_F(AssetBundleTest, UnloadKeepsOrDestroysTheObjectsTakenFromIt) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "unload all objects" : "keep objects");
    // Refs are used instead of raw pointers because a Ref turns false once its object is
    // destroyed. That is how the checks below can tell kept objects from destroyed ones.
    Ref<AssetBundle> common(Open("common"));
    Ref<AssetBundle> chars(Open("chars.hd"));
    Ref<engine::Texture2D> tex(common->LoadAsset<engine::Texture2D>("logo"));
    Ref<engine::GameObject> prefab(chars->LoadAsset<engine::GameObject>("Hero"));
    ASSERT_TRUE(tex && prefab);
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 2u);
    chars->Unload(destroy);
    common->Unload(destroy);
    EXPECT_FALSE(common) << "the bundle object is gone";
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    EXPECT_EQ(static_cast<bool>(tex), !destroy);
    EXPECT_EQ(static_cast<bool>(prefab), !destroy);
    if (!destroy) {
      EXPECT_EQ(tex->width(), 2);
      engine::GameObject* copy = engine::Instantiate(prefab.Get());
      ASSERT_NE(copy, nullptr) << "a kept template still instantiates";
      // The material came from common, which is unloaded by now, so the reference must survive the
      // unload of both bundles.
      EXPECT_EQ(copy->GetComponent<Spinner>()->material.Get(), prefab->GetComponent<Spinner>()->material.Get())
          << "and its copies keep the kept material";
      EXPECT_TRUE(copy->GetComponent<Spinner>()->material);
    }
    // Reopening gives fresh objects.
    AssetBundle* again = Open("common");
    EXPECT_NE(again->LoadAsset<engine::Texture2D>("logo"), tex.Get());
    // Leaves no bundle open for the second round, which again expects to count exactly two.
    again->Unload(true);
  }
}

// Which references keep an asset from the unload of unused assets, and that released assets load again.
TEST_F(AssetBundleTest, UnloadUnusedAssetsReleasesWhatNothingRefersTo) {
  using engine::Resources;
  Resources::UnloadUnusedAssets();  // what earlier tests left behind
  AssetBundle* common = Open("common");
  AssetBundle* chars = Open("chars.hd");
  // Brings five assets into memory: the template, its material, the shader, the texture and the
  // sprite. The raw pointers returned are dropped at once, so loading alone holds nothing.
  auto loadAll = [&] {
    chars->LoadAsset<engine::GameObject>("Hero");  // its material, the shader and the texture with it
    common->LoadAsset<engine::Sprite>("Icon");
  };
  // One way of keeping assets in use. The count released while the reference is held and the count
  // released after dropping it must add up to the five that loadAll brings in.
  struct Case {
    const char* what;
    std::function<std::function<void()>()> hold;  // takes a reference, returns how to drop it
    int released;                                 // by the first unload, with the reference held
  };
  // Declared outside the cases because the lambdas capture them by reference and the drop
  // functions run after hold has returned.
  Ref<engine::Texture2D> logo;
  Ref<Spinner> spinner;
  Ref<engine::GameObject> copy;
  std::vector<Case> cases = {
      {"nothing held", [] { return [] {}; }, 5},
      {"the texture held: the template, material, shader and sprite still go", [&] {
         // Four go and the texture stays; it follows as the fifth once the Ref is reset.
         logo = common->LoadAsset<engine::Texture2D>("logo");
         return [&] { logo.Reset(); };
       }, 4},
      {"a component of the template held keeps the whole template", [&] {
         // The component keeps its template, and through it the material, the shader and the
         // texture. Just the sprite is left to release, hence 1 now and 4 after the drop.
         spinner = chars->LoadAsset<Spinner>("Hero");
         return [&] { spinner.Reset(); };
       }, 1},
      {"a copy keeps the material it uses, not its template", [&] {
         // The copy holds the material, which holds the shader and the texture. The template and
         // the sprite go, hence 2 now and 3 after the drop.
         copy = engine::Instantiate(chars->LoadAsset<engine::GameObject>("Hero"));
         return [&] {
           // Resetting the Ref would not be enough: the copy lives in the active scene and would
           // go on using the material.
           engine::Object::DestroyImmediate(copy.Get());
           copy.Reset();
         };
       }, 2},
      {"a flagged asset stays", [&] {
         // The flag works without any Ref, and it protects the texture the sprite uses as well.
         // The template, material and shader go, hence 3 now and 2 after the drop.
         common->LoadAsset<engine::Sprite>("Icon")->hideFlags = engine::HideFlags::DontUnloadUnusedAsset;
         // The sprite was never released, so this load returns the flagged object itself and
         // clears the flag on it.
         return [&] { common->LoadAsset<engine::Sprite>("Icon")->hideFlags = engine::HideFlags::None; };
       }, 3},
  };
  // The order within a round matters: load all five, take the reference, unload, then drop and
  // unload again. The last unload empties memory, so the next round starts from five fresh assets.
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    loadAll();
    auto drop = c.hold();
    EXPECT_EQ(Resources::UnloadUnusedAssets(), c.released);
    EXPECT_EQ(Resources::UnloadUnusedAssets(), 0) << "a second pass finds nothing more";
    drop();
    EXPECT_EQ(Resources::UnloadUnusedAssets(), 5 - c.released);
  }

  // Released assets load again, whole, with their references.
  auto* hero = chars->LoadAsset<Spinner>("Hero");
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(hero->material);
  EXPECT_EQ(hero->material->mainTexture(), common->LoadAsset<engine::Texture2D>("logo"));
  ASSERT_TRUE(hero->partner);
  EXPECT_EQ(hero->partner->gameObject()->name(), "Weapon");

  // Objects kept past their bundle's unload go once unused; one still held stays and works.
  Ref<engine::Texture2D> kept(common->LoadAsset<engine::Texture2D>("logo"));
  chars->Unload(false);
  common->Unload(false);
  // The sprite was not loaded again after the last round, and the texture is held by kept, so
  // three of the four assets in memory go.
  EXPECT_EQ(Resources::UnloadUnusedAssets(), 3) << "the template, its material and the shader";
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->width(), 2);
  kept.Reset();
  EXPECT_EQ(Resources::UnloadUnusedAssets(), 1);
  EXPECT_EQ(log_->ErrorCount(), 0);
}

TEST_F(AssetBundleTest, BundleAtAByteOffsetOpens) {
  std::vector<uint8_t> bytes = ReadAll(Path("common"));
  // 37 filler bytes before the bundle and 11 after it, so the reader must start at the offset and
  // must also cope with data that follows the bundle.
  std::vector<uint8_t> padded(37 + bytes.size() + 11, 0xAB);
  std::copy(bytes.begin(), bytes.end(), padded.begin() + 37);
  WriteAll(*dir_ / "padded", padded);
  AssetBundle* b = AssetBundle::LoadFromFile(*dir_ / "padded", 0, 37);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b->LoadAsset<engine::Material>("Hero"), nullptr);
}

TEST_F(AssetBundleTest, BadBytesGiveNullAndALoggedError) {
  std::vector<uint8_t> good = ReadAll(Path("common"));
  // Makes sure that the fixed cut and flip positions below lie inside the file.
  ASSERT_GT(good.size(), 200u);
  // The crc of 0 used by most cases asks for no check, as the offset case shows by opening from
  // memory with it. Errors in those cases therefore have to be found from the bytes or the offset
  // alone.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint64_t offset = 0;
    uint32_t crc = 0;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"text", {'h', 'e', 'l', 'l', 'o'}});
  for (size_t cut : {size_t{4}, size_t{23}, size_t{24}, size_t{40}, good.size() / 2, good.size() - 1})
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut))});
  for (size_t at : {size_t{5}, size_t{12}, size_t{18}, size_t{30}, good.size() - 3}) {
    auto flipped = good;
    // XOR with a value other than zero changes the byte whatever it was, so no case is left
    // identical to the good file.
    flipped[at] ^= 0x5A;
    cases.push_back({"flipped byte", flipped});
  }
  cases.push_back({"offset past the end", good, good.size() + 10});
  cases.push_back({"wrong crc", good, 0, 12345});
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " (" + std::to_string(c.bytes.size()) + " bytes)");
    WriteAll(*dir_ / "bad", c.bytes);
    // Clearing the log first ties the error counted below to this case and this call.
    log_->Clear();
    EXPECT_EQ(AssetBundle::LoadFromFile(*dir_ / "bad", c.crc, c.offset), nullptr);
    EXPECT_GE(log_->ErrorCount(), 1);
    AssetBundle* fromMemory = AssetBundle::LoadFromMemory(c.bytes, c.crc);
    // LoadFromMemory takes no offset, so that case passes it the undamaged bytes and a bundle is
    // expected.
    EXPECT_EQ(fromMemory != nullptr, c.offset != 0) << "only the offset case is a sound bundle in memory";
    // Closes the bundle opened by the offset case, so that the check after the loop finds none
    // loaded.
    AssetBundle::UnloadAllAssetBundles(true);
  }
  EXPECT_EQ(AssetBundle::LoadFromFile(*dir_ / "no such file"), nullptr);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(AssetBundleTest, DamagedAssetInASoundBundleFailsAloneAndSelfReferencesStop) {
  std::string tmpl = R"({"root": {"name": "x"}})";
  std::vector<engine::BundleEntryData> entries = {
      {engine::AssetKind::Texture, "broken.png", {1, 2, 3, 4}},
      {engine::AssetKind::Template, "broken.prefab.json", {'{', 'x'}},
      {engine::AssetKind::Material, "loop.mat.json", {}},
      {engine::AssetKind::ScriptableObject, "unknown.asset.json", {}},
      {engine::AssetKind::Template, "ok.prefab.json", {tmpl.begin(), tmpl.end()}},
  };
  std::string loop = R"({"shader": {"asset": "loop"}})";
  // The bytes are filled in here because the entry holds a byte vector while the JSON is easier to
  // write as a string.
  entries[2].bytes.assign(loop.begin(), loop.end());
  std::string unknown = R"({"type": "No.Such.Type"})";
  entries[3].bytes.assign(unknown.begin(), unknown.end());
  // WriteBundle wraps the bad contents in a well-formed bundle. It therefore opens, and the faults
  // show up later, when a single asset is loaded.
  AssetBundle* b = AssetBundle::LoadFromMemory(engine::WriteBundle("handmade", entries));
  ASSERT_NE(b, nullptr);
  for (const char* name : {"broken.png", "broken.prefab", "unknown"}) {
    log_->Clear();
    EXPECT_EQ(b->LoadAsset(name), nullptr) << name;
    EXPECT_TRUE(log_->Contains("can not be loaded")) << name;
  }
  // The material names itself as its shader. While it is still being loaded, that reference has to
  // give null instead of starting the same load again.
  auto* loopMat = b->LoadAsset<engine::Material>("loop");
  ASSERT_NE(loopMat, nullptr) << "a self reference reads as null, the rest loads";
  EXPECT_FALSE(loopMat->shader);
  EXPECT_NE(b->LoadAsset<engine::GameObject>("ok"), nullptr);
}

TEST_F(AssetBundleTest, BuilderRejectsBrokenBuildFiles) {
  // expect is a part of the first error's text, not the whole message, so details such as paths
  // may differ.
  struct Case {
    const char* name;
    std::string build;
    const char* expect;
  };
  std::vector<Case> cases = {
      {"not json", "{", "not a JSON object"},
      {"unknown dependency", R"({"bundles": [{"name": "a", "dependencies": ["b"], "files": []}]})", "not in the build"},
      {"repeated bundle", R"({"bundles": [{"name": "a", "files": []}, {"name": "a", "files": []}]})", "listed twice"},
      {"absolute name", R"({"bundles": [{"name": "/a", "files": []}]})", "not a usable bundle name"},
      {"dotted name", R"({"bundles": [{"name": "x/../a", "files": []}]})", "variant separator"},
      {"missing file", R"({"bundles": [{"name": "a", "files": ["nope.txt"]}]})", "cannot read"},
      {"broken template", R"({"bundles": [{"name": "a", "files": [{"path": "lua/main.lua", "kind": "template"}]}]})",
       "not a JSON object"},
      {"bad image", R"({"bundles": [{"name": "a", "files": [{"path": "lua/main.lua", "kind": "texture"}]}]})",
       "neither PNG nor JPEG"},
      {"bad font", R"({"bundles": [{"name": "a", "files": [{"path": "lua/main.lua", "kind": "font"}]}]})",
       "not a font FreeType can read"},
      {"unknown kind", R"({"bundles": [{"name": "a", "files": [{"path": "lua/main.lua", "kind": "movie"}]}]})",
       "unknown kind"},
      // Atlases are packed by a builder that the caller supplies (kestra-bundle does).
      {"atlas without packer", R"({"bundles": [{"name": "a", "files": [{"path": "materials/Hero.mat.json", "kind": "atlas"}]}]})",
       "this build cannot pack atlases (kestra-bundle can)"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = *dir_ / "build.json";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // BuildBundles reads it.
    std::ofstream(file) << c.build;
    engine::BundleBuildOptions o;
    o.buildFile = file;
    // Pointing at the real test content means that files such as lua/main.lua exist, and it is the
    // wrong kind that fails, not a missing file.
    o.contentRoot = kestra_test::TestContentFolder();
    o.outputDir = *dir_ / "broken-out";
    auto r = engine::BuildBundles(o);
    EXPECT_FALSE(r.ok);
    ASSERT_FALSE(r.errors.empty());
    EXPECT_NE(r.errors.front().find(c.expect), std::string::npos) << r.errors.front();
    // AssetBundle is the bundle that holds the manifest. Its absence shows that a failed build
    // leaves no manifest behind for a loader to pick up.
    EXPECT_FALSE(std::filesystem::exists(*dir_ / "broken-out/AssetBundle"));
  }
}

}  // namespace
