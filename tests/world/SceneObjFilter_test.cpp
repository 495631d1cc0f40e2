/*
 * Steps the engine frame by frame and checks which entities a scene filter shows or hides, by
 * quality threshold and by distance from a camera. Entities are judged on two routes: registration
 * and setting changes act within the call, while a background worker walks the entity list over
 * several frames and then waits. Quality, switches, timing, camera and the entity list are static
 * and outlive a test, so the fixture sets the values again before each one. Distances per class
 * come from a config, built in memory or loaded from a bundle.
 */
#include "world/SceneObjFilter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleBuilder.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneManager.h"
#include "support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using Velk::SceneObjFilter;
using Velk::SceneObjFilterConfig;
using Velk::SceneObjFilterEntity;

// Searched for in the log as it stands, so it has to match the logged message character for
// character.
constexpr const char* kMissingConfig = "场景SceneObjFiter缺少过滤配置";

// Entities of distance class 1 (10 units) and 2 (no entry) around a camera transform at the origin; the
// static state starts as a fresh process has it, the interval at 1 s with frames of 0.25 s.
class SceneObjFilterTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Four frames make up the 1 s judge interval.
    clock().set_step(0.25);
    SceneObjFilter::SetQuality(0);
    SceneObjFilter::SetQualityFilterEnable(true);
    SceneObjFilter::SetDisFilterEnable(true);
    SceneObjFilter::SetJudgeInterval(1.0f);
    SceneObjFilter::SetJudgePerFrame(0);
    camera = GameObject::Create("Eye")->transform();
    SceneObjFilter::SetCameraTran(camera);
    config = std::make_unique<SceneObjFilterConfig>();
    config->distanceFilter[1] = 10;
  }
  void TearDown() override {
    // The camera reference is static while the Eye object belongs to this test, so it is let go
    // before the base teardown.
    SceneObjFilter::SetCameraTran(nullptr);
    EngineTest::TearDown();
  }

  // The entity wakes with its fields set, as a scene's would.
  SceneObjFilterEntity* Entity(Vector3 at, int threshold = 0, int lod = 1) {
    GameObject* go = GameObject::Create("Plant");
    go->SetActive(false);
    auto* e = go->AddComponent<SceneObjFilterEntity>();
    e->qualityFilterThreshold = threshold;
    e->lodLayer = lod;
    go->transform()->set_position(at);
    go->SetActive(true);
    return e;
  }
  // All n stand at the same point and get the same verdict, so the number shown tells only how far
  // a pass has come.
  std::vector<SceneObjFilterEntity*> Row(int n, Vector3 at) {
    std::vector<SceneObjFilterEntity*> out;
    for (int i = 0; i < n; ++i) out.push_back(Entity(at));
    return out;
  }
  // The config can be set after AddComponent because the worker does not judge before the next
  // frame. The filter gets a plain pointer; the fixture keeps ownership.
  SceneObjFilter* Filter(bool withConfig = true) {
    auto* f = GameObject::Create("Filter")->AddComponent<SceneObjFilter>();
    if (withConfig) f->SetConfig(config.get());
    return f;
  }
  static int Shown(const std::vector<SceneObjFilterEntity*>& es) {
    int n = 0;
    for (auto* e : es) n += e->gameObject()->activeSelf();
    return n;
  }

  engine::Transform* camera = nullptr;
  std::unique_ptr<SceneObjFilterConfig> config;
};

// The worker starts on the frame after the filter woke and judges JudgePerFrame entities a frame (all when 0),
// then waits the interval.
TEST_F(SceneObjFilterTest, PassesSpreadOverFramesOnASteppedClock) {
  // 25 entities at 10 a frame are hidden as 10, 20, 25, and at 7 a frame as 7, 14, 21, 25. The
  // extra 25 at the end of the first two rows checks that a finished pass changes nothing more.
  struct Case {
    uint32_t perFrame;
    std::vector<int> hiddenAfterEachFrame;
  } cases[] = {{0, {25, 25}}, {10, {10, 20, 25, 25}}, {7, {7, 14, 21, 25}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perFrame);
    SceneObjFilter::SetJudgePerFrame(c.perFrame);
    auto far = Row(25, {0, 0, 11});
    SceneObjFilter* f = Filter();
    for (size_t i = 0; i < c.hiddenAfterEachFrame.size(); ++i) {
      Frames(1);
      EXPECT_EQ(25 - Shown(far), c.hiddenAfterEachFrame[i]) << "after frame " << i + 1;
    }
    // The camera comes near: nothing changes during the 1 s wait, the next pass shows them all.
    camera->set_position({0, 0, 5});
    // The tightest case is perFrame 0: its pass ends in frame 1, and with the second frame of the
    // loop and these two, 0.75 s of the 1 s wait has gone.
    Frames(2);
    EXPECT_EQ(Shown(far), 0) << "the interval wait is under way";
    // Six frames are 1.5 s, enough for the rest of the wait and for the four frames a pass over 25
    // entities takes at 7 a frame.
    Frames(6);
    EXPECT_EQ(Shown(far), 25);
    // The next case needs a fresh worker and expects its full share of live entities hidden in the
    // first frame, so destroyed ones still on the list must not use up the allowance.
    engine::Object::DestroyImmediate(f->gameObject());
    for (auto* e : far) engine::Object::DestroyImmediate(e->gameObject());
    camera->set_position({0, 0, 0});
  }
}

TEST_F(SceneObjFilterTest, DistanceRuleJudgesEachEntityByItsClass) {
  struct Case {
    const char* name;
    Vector3 at;
    int lod;
    bool shown;
  } cases[] = {
      {"exactly at the distance", {0, 6, 8}, 1, true},
      {"just inside", {0, 0, 9.99f}, 1, true},
      {"just beyond", {0, 0, 10.01f}, 1, false},
      {"a class without a distance, far away", {0, 0, 5000}, 2, true},
  };
  // Without a wait, passes follow each other closely and a few frames are enough for a verdict.
  SceneObjFilter::SetJudgeInterval(0);
  std::vector<SceneObjFilterEntity*> es;
  for (auto& c : cases) es.push_back(Entity(c.at, 0, c.lod));
  es.back()->gameObject()->SetActive(false);  // the distance rule shows a class without entry
  Filter();
  Frames(3);
  for (size_t i = 0; i < es.size(); ++i)
    EXPECT_EQ(es[i]->gameObject()->activeSelf(), cases[i].shown) << cases[i].name;
  EXPECT_EQ(config->GetFiltrDistance(1), 10);
  // The value is the square of the distance, 10 * 10, despite the name. A class without an entry
  // gives 0, which stands for no limit: the entity at 5000 stays shown.
  EXPECT_EQ(config->GetSqrtFiltrDistance(1), 100);
  EXPECT_EQ(config->GetSqrtFiltrDistance(2), 0);
  EXPECT_EQ(log_->ErrorCount(), 0);
}

TEST_F(SceneObjFilterTest, CameraDefaultsToTheMainCameraAndNoCameraSkipsTheRule) {
  // With no transform set, CameraTran looks for the main camera at each call, so the one created
  // further down is found without being set.
  SceneObjFilter::SetCameraTran(nullptr);
  EXPECT_EQ(SceneObjFilter::CameraTran(), nullptr);
  SceneObjFilter::SetJudgeInterval(0);
  auto* far = Entity({0, 0, 50});
  Filter();
  Frames(3);
  EXPECT_TRUE(far->gameObject()->activeSelf()) << "no camera: the distance rule does nothing";
  EXPECT_EQ(log_->ErrorCount(), 0);

  GameObject* eye = GameObject::Create("Main");
  eye->set_tag("MainCamera");
  eye->AddComponent<engine::Camera>();
  eye->transform()->set_position({0, 0, 45});
  EXPECT_EQ(SceneObjFilter::CameraTran(), eye->transform());
  Frames(2);
  EXPECT_TRUE(far->gameObject()->activeSelf()) << "5 units from the main camera";
  // The distance grows from 5 to 50 units, beyond the 10 of class 1.
  eye->transform()->set_position({0, 0, 0});
  Frames(2);
  EXPECT_FALSE(far->gameObject()->activeSelf());
  engine::Object::DestroyImmediate(eye);
  EXPECT_EQ(SceneObjFilter::CameraTran(), nullptr) << "a destroyed camera is forgotten";
}

TEST_F(SceneObjFilterTest, QualityRefreshShowsAndJudgesInTheSameCall) {
  SceneObjFilter::SetJudgeInterval(1000);
  Filter();
  Frames(2);  // the first pass is done, the next is far away: only the refresh acts below
  auto* nearHigh = Entity({0, 0, 3}, 2);
  auto* farHigh = Entity({0, 0, 30}, 2);
  auto* farLow = Entity({0, 0, 30}, 0);
  EXPECT_FALSE(nearHigh->gameObject()->activeSelf()) << "registration hides an entity above the quality";
  EXPECT_FALSE(farHigh->gameObject()->activeSelf());
  EXPECT_TRUE(farLow->gameObject()->activeSelf()) << "registration looks at the quality only";

  // Both entities of threshold 2 now pass the quality rule, but at 30 units the distance rule
  // hides farHigh again within the call.
  SceneObjFilter::SetQuality(2);
  EXPECT_TRUE(nearHigh->gameObject()->activeSelf());
  EXPECT_FALSE(farHigh->gameObject()->activeSelf()) << "judged by distance at once";
  EXPECT_FALSE(farLow->gameObject()->activeSelf());

  // The camera now stands on the two far entities. Threshold 2 is above quality 1, so farHigh
  // stays hidden at distance 0, while farLow with threshold 0 appears.
  camera->set_position({0, 0, 30});
  SceneObjFilter::SetQuality(1);
  EXPECT_FALSE(nearHigh->gameObject()->activeSelf());
  EXPECT_FALSE(farHigh->gameObject()->activeSelf());
  EXPECT_TRUE(farLow->gameObject()->activeSelf());

  SceneObjFilter::SetDisFilterEnable(false);  // a switch runs the refresh: shown, and distance not judged
  // From here the entities are 70 and 97 units away, so they can be shown only if distance is left
  // out.
  camera->set_position({0, 0, 100});
  SceneObjFilter::SetQuality(5);
  EXPECT_TRUE(nearHigh->gameObject()->activeSelf());
  EXPECT_TRUE(farHigh->gameObject()->activeSelf());
  EXPECT_TRUE(farLow->gameObject()->activeSelf());
}

// With the quality rule off only the distance counts, in the refresh and in the background pass alike.
TEST_F(SceneObjFilterTest, QualityRuleOffDistanceCullsWhateverTheThreshold) {
  SceneObjFilter::SetJudgeInterval(0);
  Filter();
  Frames(2);
  SceneObjFilter::SetQualityFilterEnable(false);
  // Threshold 3 is above the quality of 0, so the quality rule and the distance rule disagree
  // about this entity.
  auto* e = Entity({0, 0, 4}, 3);
  EXPECT_FALSE(e->gameObject()->activeSelf()) << "registration still goes by the quality";
  Frames(2);
  EXPECT_TRUE(e->gameObject()->activeSelf()) << "the pass judges it by distance: near, so shown";
  camera->set_position({0, 0, 40});
  Frames(2);
  EXPECT_FALSE(e->gameObject()->activeSelf()) << "far: culled although its threshold is above the quality";
  SceneObjFilter::SetQualityFilterEnable(true);
  // At distance 0 the distance rule would show the entity, so only the quality rule can account
  // for its staying hidden.
  camera->set_position({0, 0, 4});
  Frames(3);
  EXPECT_FALSE(e->gameObject()->activeSelf()) << "the quality rule on: hidden, and the pass leaves it";
}

TEST_F(SceneObjFilterTest, MissingConfigIsLoggedOncePerEntity) {
  SceneObjFilter::SetJudgeInterval(0);
  auto es = Row(3, {0, 0, 50});
  SceneObjFilter* f = Filter(false);
  // Ten frames without an interval hold several passes over the same three entities, yet each is
  // reported once.
  Frames(10);
  EXPECT_EQ(log_->Count(kMissingConfig), 3);
  SceneObjFilter::SetQuality(4);  // the refresh judges them too
  EXPECT_EQ(log_->Count(kMissingConfig), 3);
  EXPECT_EQ(Shown(es), 3) << "nothing is filtered by distance";
  engine::Object::DestroyImmediate(f->gameObject());
  // The count goes from 3 to 6 with the same entities, so the memory of what was reported goes
  // with the filter, not with the entity.
  Filter(false);
  Frames(3);
  EXPECT_EQ(log_->Count(kMissingConfig), 6) << "another filter reports its own missing config";
}

TEST_F(SceneObjFilterTest, DestroyedEntitiesLeaveTheListOnTheNextWalk) {
  SceneObjFilter::SetQuality(1);  // a refresh: entries an earlier test left behind go
  ASSERT_EQ(SceneObjFilter::EntityCount(), 0u);
  auto es = Row(6, {0, 0, 50});
  // Two a frame over six entities leaves the worker in the middle of the list after one frame,
  // which is the state this test needs.
  SceneObjFilter::SetJudgePerFrame(2);
  Filter();
  Frames(1);  // the pass judged the first two and waits a frame
  EXPECT_EQ(Shown(es), 4);
  // The pass stands before the third; a refresh meanwhile drops it and the fourth from under it.
  engine::Object::DestroyImmediate(es[2]->gameObject());
  engine::Object::DestroyImmediate(es[3]->gameObject());
  // Both dropped entries lie at or after the worker's place, so its position stays valid, and the
  // next entry it meets is the old fifth.
  SceneObjFilter::SetQuality(0);
  EXPECT_EQ(SceneObjFilter::EntityCount(), 4u);
  engine::Object::DestroyImmediate(es[5]->gameObject());
  EXPECT_EQ(SceneObjFilter::EntityCount(), 4u) << "a destroyed entity stays until a walk meets it";
  Frames(1);
  EXPECT_EQ(SceneObjFilter::EntityCount(), 3u) << "the pass drops the one destroyed ahead of it";
  EXPECT_FALSE(es[4]->gameObject()->activeSelf()) << "and judges the rest";
  EXPECT_EQ(log_->ErrorCount(), 0);
}

TEST_F(SceneObjFilterTest, TheFilterComponentDrivesItsWorker) {
  SceneObjFilter::SetJudgeInterval(0);
  auto es = Row(4, {0, 0, 50});
  SceneObjFilter* f = Filter();
  EXPECT_EQ(SceneObjFilter::Instance(), f);
  Frames(2);
  EXPECT_EQ(Shown(es), 0);

  f->set_enabled(false);
  // The camera stands on the entities, so a single pass would show all four; the count of 0 proves
  // that none ran.
  camera->set_position({0, 0, 50});
  Frames(4);
  EXPECT_EQ(Shown(es), 0) << "a disabled filter judges nothing";
  f->set_enabled(true);
  Frames(3);
  EXPECT_EQ(Shown(es), 4);

  // New timing reaches the worker at once: one a frame.
  SceneObjFilter::SetJudgePerFrame(1);
  // All four are now 50 units away and get hidden one a frame. Where the worker stands in its
  // cycle is not fixed, so a range is checked: at least one hidden, at least one left.
  camera->set_position({0, 0, 0});
  Frames(3);
  EXPECT_GE(Shown(es), 1);
  EXPECT_LE(Shown(es), 3);

  // Destroyed in the middle of a pass: the pass ends with it.
  engine::Object::DestroyImmediate(f->gameObject());
  EXPECT_EQ(SceneObjFilter::Instance(), nullptr);
  int shown = Shown(es);
  // Five frames would be enough to finish a pass over four entities, so an unchanged count means
  // the worker stopped.
  Frames(5);
  EXPECT_EQ(Shown(es), shown);
  EXPECT_EQ(log_->ErrorCount(), 0);
}

// The config as content: a scriptable asset of a bundle, wired into a scene's filter by reference.
TEST_F(SceneObjFilterTest, ConfigAndSceneComeFromABundle) {
  std::string content = *dir_ / "content";
  std::filesystem::create_directories(content);
  // A dictionary field is written as two parallel arrays: class 1 reaches 10 units and class 2
  // reaches 40.
  std::ofstream(content + "/Filter.asset.json") << R"({"type": "Velk.SceneObjFilterConfig",
    "fields": {"distanceFilter": {"_keys": [1, 2], "_values": [10, 40]}}})";
  std::ofstream(content + "/Twice.asset.json") << R"({"type": "Velk.SceneObjFilterConfig",
    "fields": {"distanceFilter": {"_keys": [1, 1], "_values": [10, 40]}}})";
  std::ofstream(content + "/Garden.scene.json") << R"({"name": "Garden", "objects": [
    {"name": "Filter", "components": [{"type": "Velk.SceneObjFilter",
      "fields": {"config": {"bundle": "garden", "asset": "Filter"}}}]},
    {"name": "Tree", "transform": {"position": [0, 0, 30]},
      "components": [{"type": "Velk.SceneObjFilterEntity", "fields": {"qualityFilterThreshold": 0, "lodLayer": 2}}]},
    {"name": "Bush", "transform": {"position": [0, 0, 30]},
      "components": [{"type": "Velk.SceneObjFilterEntity", "fields": {"qualityFilterThreshold": 0, "lodLayer": 1}}]}
  ]})";
  std::ofstream(content + "/build.json") << R"({"bundles": [{"name": "garden",
    "files": ["Filter.asset.json", "Twice.asset.json", "Garden.scene.json"]}]})";
  engine::BundleBuildOptions o;
  o.buildFile = content + "/build.json";
  o.outputDir = *dir_ / "out";
  o.checkObjects = true;  // as kestra-bundle builds: the scene's types, fields and references are checked
  auto built = engine::BuildBundles(o);
  ASSERT_TRUE(built.ok) << (built.errors.empty() ? "" : built.errors.front());
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(*dir_ / "out/garden");
  ASSERT_NE(bundle, nullptr);

  auto* cfg = bundle->LoadAsset<SceneObjFilterConfig>("Filter");
  ASSERT_NE(cfg, nullptr);
  EXPECT_EQ(cfg->GetFiltrDistance(2), 40);
  // This first call stores 40 * 40 = 1600 for the class, so the later change to 5 does not turn it
  // into 25.
  EXPECT_EQ(cfg->GetSqrtFiltrDistance(2), 1600);
  cfg->distanceFilter[2] = 5;
  EXPECT_EQ(cfg->GetSqrtFiltrDistance(2), 1600) << "the first answer is kept";
  // The scene's filter refers to this same config object, so the entry is put back before the
  // scene loads.
  cfg->distanceFilter[2] = 40;
  auto* twice = bundle->LoadAsset<SceneObjFilterConfig>("Twice");
  ASSERT_NE(twice, nullptr);
  EXPECT_TRUE(log_->Contains("repeated key")) << "a repeated class is reported";
  EXPECT_EQ(twice->GetFiltrDistance(1), 10) << "the pairs before it are kept";

  SceneObjFilter::SetJudgeInterval(0);
  // Additive loading keeps the Eye object from SetUp, from which the distances are measured. Tree
  // and Bush both stand 30 units away and differ only in their class.
  ASSERT_TRUE(engine::SceneManager::LoadScene("Garden", engine::LoadSceneMode::Additive));
  Frames(4);
  SceneObjFilter* f = SceneObjFilter::Instance();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Config(), cfg);
  GameObject* tree = GameObject::Find("Tree");
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->activeSelf()) << "class 2 reaches 40 units";
  // Find does not return inactive objects, so null here means hidden.
  EXPECT_EQ(GameObject::Find("Bush"), nullptr) << "class 1 reaches 10: hidden";
}

}  // namespace
