/*
 * Writes small JSON scenes into a package folder and checks what the scene system builds from
 * them, what it logs for bad input and when a load or unload takes effect. Before each test the
 * fixture writes the scene files and then loads the build settings, which list the scenes that can
 * be loaded by name. LoadNow hands back its result within the call, while LoadScene and
 * LoadSceneAsync need frames to run, so those tests step the player loop before they look. One
 * scripted component records what its fields held at Awake, which lets the tests check the order
 * of filling and waking.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/scene/SceneData.h"
#include "engine/scene/SceneManager.h"
#include "support/EngineFixture.h"

namespace {

using kestra_test::EngineTest;

// The gap in the values matters: the scene stores the number 2, which has to match the
// enumerator's value and not its position in the list.
enum class Mood { Calm = 0, Angry = 2 };

// Carries fields of many kinds, including references to an object, a component and a transform and
// a list of references, so one loaded instance exercises the reader for all of them.
class Linker : public engine::ScriptBehaviour {
 public:
  std::string title;
  int count = 0;
  float speed = 0;
  bool flag = false;
  Mood mood = Mood::Calm;
  engine::Vector3 offset{0, 0, 0};
  engine::Quaternion turn = engine::math::Identity();
  engine::Color tint;
  engine::Rect area;
  std::vector<int> numbers;
  std::vector<std::string> keys;
  engine::Ref<engine::GameObject> target;
  engine::Ref<Linker> peer;
  engine::Ref<engine::Transform> anchor;
  std::vector<engine::Ref<engine::GameObject>> items;
  // Stays at -1 until Awake runs. A 0 therefore means that Awake ran with the default count, and a
  // 7 that it ran after the scene's count was set.
  int awakeSawCount = -1;
  void Awake() override { awakeSawCount = count; }
};

// The registered string is what a scene writes as a component's "type", and the field strings are
// the keys of its "fields". awakeSawCount is left unregistered, so it is no field that a scene can
// name.
KESTRA_REGISTER_TYPE(Linker, "Tests.Linker", "ScriptBehaviour") {
  type.Field("title", &Linker::title)
      .Field("count", &Linker::count)
      .Field("speed", &Linker::speed)
      .Field("flag", &Linker::flag)
      .Field("mood", &Linker::mood)
      .Field("offset", &Linker::offset)
      .Field("turn", &Linker::turn)
      .Field("tint", &Linker::tint)
      .Field("area", &Linker::area)
      .Field("numbers", &Linker::numbers)
      .Field("keys", &Linker::keys)
      .Field("target", &Linker::target)
      .Field("peer", &Linker::peer)
      .Field("anchor", &Linker::anchor)
      .Field("items", &Linker::items);
}

// References go by the ids local to this document. Component 3 points at 10, 11 and 12, which come
// later in the text, and component 11 points back at 3, so references can't be settled in one pass
// from top to bottom. An id may stand for an object (10), a component (11) or a transform (12).
const char* kSceneA = R"({
  "name": "A",
  "objects": [
    {"id": 1, "name": "Root", "tag": "Player", "layer": 5,
     "transform": {"id": 2, "position": [1, 2, 3], "rotation": {"euler": [0, 90, 0]}, "scale": [2, 2, 2]},
     "components": [
       {"id": 3, "type": "Tests.Linker", "fields": {
          "title": "hello", "count": 7, "speed": 1.5, "flag": true, "mood": 2,
          "offset": [1, 0, 0], "turn": [0, 0, 0, 1], "tint": [1, 0.5, 0, 1], "area": [0, 0, 10, 20],
          "numbers": [1, 2, 3], "keys": ["a", "b"],
          "target": {"ref": 10}, "peer": {"ref": 11}, "anchor": {"ref": 12}, "items": [{"ref": 1}, {"ref": 10}]}}
     ],
     "children": [
       {"id": 10, "name": "Child", "active": false,
        "transform": {"id": 12, "position": [0, 0, 1]},
        "components": [{"id": 11, "type": "Tests.Linker", "fields": {"title": "child", "peer": {"ref": 3}}}]}
     ]}
  ]})";

class SceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    pkg = dir_->path() + "/package";
    // A scene is listed either by its bare name, which goes with Scenes/<name>.scene.json, or as
    // an object that gives the path itself.
    Write("BuildSettings.json", R"({"scenes": ["A", "B", {"name": "Broken", "path": "Scenes/Broken.scene.json"}]})");
    Write("Scenes/A.scene.json", kSceneA);
    Write("Scenes/B.scene.json", R"({"name": "B", "objects": [{"name": "OnlyB"}]})");
    // The text is cut off inside the array. Loading the build settings must still succeed, so this
    // error shows only when the scene itself is loaded.
    Write("Scenes/Broken.scene.json", R"({"name": "Broken", "objects": [)");
    ASSERT_TRUE(eng().scenes().LoadBuildSettings(pkg));
  }
  // Replaces a file that is already there, which lets a test swap the build settings. The stream
  // is a temporary that closes at the end of its statement, so the text is on disk before anything
  // reads it.
  void Write(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(pkg + "/" + rel).parent_path());
    std::ofstream(pkg + "/" + rel) << text;
  }
  std::string pkg;
};

TEST_F(SceneTest, LoadsEveryFieldKindAndResolvesReferences) {
  ASSERT_NE(eng().scenes().LoadNow("A", engine::LoadSceneMode::Single), nullptr);
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "A");
  engine::GameObject* root = engine::GameObject::Find("Root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->tag(), "Player");
  EXPECT_EQ(root->layer(), 5);
  EXPECT_TRUE(engine::math::Approximately(root->transform()->position(), {1, 2, 3}));
  // A turn of 90 degrees about y takes forward from +z to +x. The child's world position further
  // down follows from it: local (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and added to
  // (1, 2, 3), which gives (3, 2, 3).
  EXPECT_TRUE(engine::math::Approximately(root->transform()->forward(), {1, 0, 0}));
  auto* l = root->GetComponent<Linker>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->awakeSawCount, 7) << "fields are set before Awake";
  EXPECT_EQ(l->title, "hello");
  EXPECT_EQ(l->speed, 1.5f);
  EXPECT_TRUE(l->flag);
  EXPECT_EQ(l->mood, Mood::Angry);
  EXPECT_EQ(l->tint, engine::Color(1, 0.5f, 0, 1));
  EXPECT_EQ(l->area.height, 20);
  EXPECT_EQ(l->numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(l->keys, (std::vector<std::string>{"a", "b"}));
  // The child is reached through its parent's transform, which finds it although it is inactive.
  engine::Transform* childT = root->transform()->Find("Child");
  ASSERT_NE(childT, nullptr);
  EXPECT_EQ(l->target.Get(), childT->gameObject());
  EXPECT_EQ(l->anchor.Get(), childT);
  ASSERT_NE(l->peer.Get(), nullptr);
  // Going to the child's component and back must end at the same instance, which shows that both
  // ends of the cycle were resolved.
  EXPECT_EQ(l->peer->peer.Get(), l);
  ASSERT_EQ(l->items.size(), 2u);
  EXPECT_EQ(l->items[0].Get(), root);
  EXPECT_FALSE(childT->gameObject()->activeSelf());
  EXPECT_EQ(l->peer->awakeSawCount, -1) << "an inactive child does not wake";
  // Child is at z=1 locally under a parent turned 90 degrees and scaled 2.
  EXPECT_TRUE(engine::math::Approximately(childT->position(), {3, 2, 3}));
  EXPECT_EQ(log_->ErrorCount(), 0);
}

TEST_F(SceneTest, BadInputNamesFileObjectAndFieldAndTheRestLoads) {
  // The good title stands between bad fields, and the bad component comes before a good one, so
  // the test fails if the loader gives up at the first error in a component or an object.
  Write("Scenes/Bad.scene.json", R"({"objects": [
    {"name": "Good"},
    {"name": "Parent", "children": [{"name": "Holder", "components": [
      {"type": "No.Such.Component"},
      {"type": "Tests.Linker", "fields": {"count": "seven", "title": "kept", "nosuch": 1, "peer": {"ref": 99},
                                            "offset": [1, 2]}}]}]}]})");
  // Replaces the fixture's list, and the settings are loaded again so that "Bad" becomes a known
  // scene.
  Write("BuildSettings.json", R"({"scenes": ["Bad"]})");
  ASSERT_TRUE(eng().scenes().LoadBuildSettings(pkg));
  ASSERT_NE(eng().scenes().LoadNow("Bad", engine::LoadSceneMode::Single), nullptr);
  EXPECT_NE(engine::GameObject::Find("Good"), nullptr);
  auto* holder = engine::GameObject::Find("Parent/Holder");
  ASSERT_NE(holder, nullptr);
  auto* l = holder->GetComponent<Linker>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->title, "kept");
  // A field whose value has the wrong type keeps its initializer.
  EXPECT_EQ(l->count, 0);
  std::string file = pkg + "/Scenes/Bad.scene.json";
  // Each message leads from the file to the object's full path, then to the component and the
  // field, and ends with the reason. The file part must match the package path as the fixture
  // spelled it.
  for (std::string expected :
       {file + ": object 'Parent/Holder': unknown component type 'No.Such.Component'",
        file + ": object 'Parent/Holder': component 'Tests.Linker': field 'count': expected a number, got string",
        file + ": object 'Parent/Holder': component 'Tests.Linker': field 'nosuch': no such field",
        file + ": object 'Parent/Holder': component 'Tests.Linker': field 'peer': no object with local id 99",
        file + ": object 'Parent/Holder': component 'Tests.Linker': field 'offset': expected an array of 3 numbers"})
    EXPECT_TRUE(log_->Contains(expected)) << expected;
}

TEST_F(SceneTest, MissingAndUnparsableScenesAreClearErrors) {
  EXPECT_FALSE(engine::SceneManager::LoadScene("Nowhere"));
  EXPECT_TRUE(log_->Contains("Scene 'Nowhere' couldn't be loaded"));
  // This scene is listed, so its name is found and the load fails at parsing, unlike the unknown
  // name above, which is refused by the call itself.
  EXPECT_EQ(eng().scenes().LoadNow("Broken", engine::LoadSceneMode::Single), nullptr);
  EXPECT_TRUE(log_->Contains("Broken.scene.json: does not parse"));
  EXPECT_FALSE(eng().scenes().LoadBuildSettings(dir_->path() + "/missing"));
}

TEST_F(SceneTest, SingleLoadOnNextFrameKeepsOnlyObjectsMarkedToSurvive) {
  eng().scenes().LoadNow("A", engine::LoadSceneMode::Single);
  engine::GameObject* keep = engine::GameObject::Create("Keeper");
  engine::Object::DontDestroyOnLoad(keep);
  // Held as a Ref because it can be asked whether its object still exists; a raw pointer would
  // stay non-null after the object was destroyed.
  engine::Ref<engine::GameObject> rootRef(engine::GameObject::Find("Root"));
  engine::Ref<engine::GameObject> keepRef(keep);
  ASSERT_TRUE(engine::SceneManager::LoadScene("B"));
  EXPECT_TRUE(rootRef) << "the load takes effect on the next frame";
  Frames(1);
  EXPECT_FALSE(rootRef);
  EXPECT_TRUE(keepRef);
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "B");
  EXPECT_NE(engine::GameObject::Find("OnlyB"), nullptr);
  EXPECT_EQ(engine::GameObject::Find("Keeper"), keep);
  EXPECT_EQ(keep->scene(), engine::SceneManager::DontDestroyOnLoadScene());
}

TEST_F(SceneTest, AdditiveAsyncLoadWaitsForActivationAndUnloads) {
  eng().scenes().LoadNow("B", engine::LoadSceneMode::Single);
  auto op = engine::SceneManager::LoadSceneAsync("A", engine::LoadSceneMode::Additive);
  ASSERT_NE(op, nullptr);
  // Must be set before the first frame runs, or the load could finish before it is held back.
  op->allowSceneActivation = false;
  Frames(5);
  EXPECT_FALSE(op->isDone());
  // A load that waits for activation stops at 0.9 however many frames pass; the rest comes with
  // the activation.
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  op->allowSceneActivation = true;
  Frames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(engine::SceneManager::sceneCount(), 2);
  EXPECT_NE(engine::GameObject::Find("OnlyB"), nullptr);
  EXPECT_NE(engine::GameObject::Find("Root"), nullptr);
  // Unloads just the scene that this operation brought in, so B and its object stay and the count
  // drops from 2 to 1.
  auto unload = engine::SceneManager::UnloadSceneAsync(op->scene);
  ASSERT_NE(unload, nullptr);
  Frames(1);
  EXPECT_TRUE(unload->isDone());
  EXPECT_EQ(engine::GameObject::Find("Root"), nullptr);
  EXPECT_EQ(engine::SceneManager::sceneCount(), 1);
}

TEST_F(SceneTest, InstantiateCopiesFieldsAndRemapsReferencesInsideTheCopy) {
  eng().scenes().LoadNow("A", engine::LoadSceneMode::Single);
  engine::GameObject* root = engine::GameObject::Find("Root");
  engine::GameObject* outside = engine::GameObject::Create("Outside");
  // Added at run time, so the copy has to take the field's present value and not the one in the
  // scene file. It is the third item, after the two from the scene.
  root->GetComponent<Linker>()->items.push_back(engine::Ref<engine::GameObject>(outside));
  engine::GameObject* copy = engine::Instantiate(root);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Root(Clone)");
  auto* l = copy->GetComponent<Linker>();
  engine::Transform* childT = copy->transform()->Find("Child");
  ASSERT_NE(childT, nullptr);
  EXPECT_EQ(l->title, "hello");
  EXPECT_EQ(l->target.Get(), childT->gameObject()) << "points into the copy, not the original";
  EXPECT_EQ(l->peer->peer.Get(), l);
  EXPECT_EQ(l->anchor.Get(), childT);
  ASSERT_EQ(l->items.size(), 3u);
  // The first item pointed at the root itself, so in the copy it has to point at the copy's root.
  EXPECT_EQ(l->items[0].Get(), copy);
  EXPECT_EQ(l->items[2].Get(), outside) << "a reference out of the copied tree is kept";
  EXPECT_TRUE(engine::math::Approximately(copy->transform()->position(), root->transform()->position()));
  EXPECT_FALSE(childT->gameObject()->activeSelf());
  // The copy woke with the count already in place, the same order as in a scene load.
  EXPECT_EQ(l->awakeSawCount, 7);
}

TEST_F(SceneTest, TemplateDocumentsBuildUnderAParent) {
  engine::SceneDocument doc;
  std::string err;
  // A template holds a single "root" object where a scene has an "objects" list; the same parser
  // takes both.
  ASSERT_TRUE(engine::ParseSceneDocument(R"({"root": {"name": "Tpl", "components": [{"type": "Tests.Linker"}]}})",
                                         "tpl.json", doc, err));
  engine::GameObject* parent = engine::GameObject::Create("Parent");
  auto result = engine::BuildObjects(doc, parent->scene(), parent, true);
  ASSERT_EQ(result.roots.size(), 1u);
  EXPECT_EQ(result.roots[0]->Parent(), parent);
  // 0 and not -1: Awake has already run when BuildObjects returns, with no frame stepped, and saw
  // the default count.
  EXPECT_EQ(result.roots[0]->GetComponent<Linker>()->awakeSawCount, 0);
  EXPECT_TRUE(result.errors.empty());
}

}  // namespace
