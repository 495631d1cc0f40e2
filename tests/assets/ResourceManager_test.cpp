/*
 * Checks how Velk::ResourceManager and the ResourceManagerFunction wrappers load objects,
 * templates and scenes, and what callers get when a load fails. A LoadObject request is counted as
 * normal or free, waits in a queue when its limit is reached, and normally delivers through its
 * callback in a later frame, so the tests run frames until the callback has been seen. Downloads
 * held at the test server keep loads in flight while the counters are read. Tests that load call
 * Boot first, and the manager under test is the singleton that the wrappers use.
 */
#include "assets/ResourceManager.h"

#include <gtest/gtest.h>

#include "assets/AssetBundleManager.h"
#include "assets/AssetManager.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "support/AssetWorld.h"
#include "support/LogItemCapture.h"

namespace {

using Kestra::AssetID;
using Kestra::AssetManager;
using kestra_test::BundleServer;
using Velk::ResourceManager;
using Velk::ResourceManagerFunction;

// The bundle name is the whole path in lower case, with extension and separators kept. The asset
// name is the last segment in its own case, without its last extension. Both kinds of slash end a
// segment, so "dir.v2/Name" is not cut at the folder's dot, and "a/b.tar.gz" gives "b.tar".
TEST(ResourceManagerPaths, PathsBecomeBundleAndAssetNames) {
  struct Case {
    std::string path, bundle, asset;
  };
  const std::vector<Case> cases = {
      {"UI/Icon.PNG", "ui/icon.png", "Icon"},
      {"effect/Fire01.prefab", "effect/fire01.prefab", "Fire01"},
      {"Sound\\Hit.Wav", "sound\\hit.wav", "Hit"},
      {"plain", "plain", "plain"},
      {"dir.v2/Name", "dir.v2/name", "Name"},
      {"a/b.tar.gz", "a/b.tar.gz", "b.tar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const AssetID id = ResourceManager::pathToAssetID(c.path);
    EXPECT_EQ(id.BundleName(), c.bundle);
    EXPECT_EQ(id.AssetName(), c.asset);
    EXPECT_EQ(ResourceManager::pathToAssetID(c.path), id) << "the stored identity";
  }
}

// One callback's record: how often it ran, with what, and in which frame.
struct Got {
  int calls = 0;
  engine::Object* obj = nullptr;
  int frame = -1;
  // The callback holds a pointer to this record, so the record must stay in place until the load
  // has ended. Vectors of Got are therefore sized before callbacks are taken from them.
  ResourceManager::ObjectCallback Callback() {
    return [this](engine::Object* o) {
      ++calls;
      obj = o;
      frame = engine::Time::frameCount();
    };
  }
  // Gives "null" both before a callback and after a null result; calls tells the two apart.
  std::string Name() const { return obj ? obj->name() : "null"; }
};

// A resource manager on its own object, on the content of tests/data/assetmgr.
class ResourceManagerThreads : public kestra_test::AssetWorld {
 protected:
  void SetUp() override {
    AssetWorld::SetUp();
    go_ = engine::GameObject::Create("ResourceManager");
    // Adding the component is enough to make it the singleton; initialize is not needed for that.
    rm_ = go_->AddComponent<ResourceManager>();
    ASSERT_EQ(ResourceManager::Singleton(), rm_);
  }
  void TearDown() override {
    // A test that destroys the manager itself sets go_ to null, so it is not destroyed a second
    // time here.
    if (go_) engine::Object::DestroyImmediate(go_);
    AssetWorld::TearDown();
  }
  static bool SceneHas(const std::string& object) { return engine::GameObject::Find(object) != nullptr; }

  engine::GameObject* go_ = nullptr;
  ResourceManager* rm_ = nullptr;
  kestra_test::ScopedLogItemCapture items_;
};

// Objects, templates and scenes by path and by identity, from the package and from the server.
TEST_F(ResourceManagerThreads, LoadsFromThePackageAndFromTheServer) {
  Boot();
  Got fire, hero, notes, flag, readme;
  rm_->LoadObject("effect/Fire01.prefab", fire.Callback(), false);
  rm_->LoadObject(AssetID("chars/hero", "Hero"), hero.Callback(), false);
  rm_->LoadObject(AssetID("chars/hero", "notes"), notes.Callback(), false);
  rm_->LoadObject(AssetID("remote/only", "Flag"), flag.Callback(), false);
  // The last argument makes this a free load, which starts only when no normal load is in flight.
  // By then the load of Flag has ended, so the bundle is already there and the server sees a
  // single request.
  rm_->LoadObject(AssetID("remote/only", "readme"), readme.Callback(), true);
  ASSERT_TRUE(RunUntil([&] { return fire.calls && hero.calls && notes.calls && flag.calls && readme.calls; }));
  EXPECT_EQ(fire.Name(), "Fire01");
  EXPECT_EQ(hero.Name(), "Hero");
  ASSERT_NE(dynamic_cast<engine::TextAsset*>(notes.obj), nullptr);
  EXPECT_EQ(flag.Name(), "Flag");
  auto* text = dynamic_cast<engine::TextAsset*>(readme.obj);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "downloaded readme\n");
  EXPECT_EQ(server_.Count("remote/only"), 1) << "one download for both loads";
  for (const Got* g : {&fire, &hero, &notes, &flag, &readme}) EXPECT_EQ(g->calls, 1);

  EXPECT_EQ(rm_->LoadObjectSync("effect/Fire01.prefab"), fire.obj) << "the same template";
  EXPECT_EQ(rm_->LoadObjectSync("remote/only", "Flag"), flag.obj) << "now in the cache";
  EXPECT_EQ(rm_->m_NormalLoadingCount, 0);
  EXPECT_EQ(rm_->m_FreeLoadingCount, 0);

  // An empty string reports success, so the starting value has to be something else for the wait
  // to notice the callback.
  std::string packaged = "unset", downloaded = "unset";
  ResourceManager::LoadLevel("Arena", [&](const std::string& e) { packaged = e; }, engine::LoadSceneMode::Single, false);
  ASSERT_TRUE(RunUntil([&] { return packaged != "unset"; }));
  EXPECT_EQ(packaged, "");
  EXPECT_TRUE(SceneHas("Arena Root"));
  EXPECT_TRUE(SceneHas("ResourceManager")) << "kept across scene loads";
  ResourceManager::LoadLevel("Cave", [&](const std::string& e) { downloaded = e; }, engine::LoadSceneMode::Single, true);
  ASSERT_TRUE(RunUntil([&] { return downloaded != "unset"; }));
  EXPECT_EQ(downloaded, "");
  EXPECT_TRUE(SceneHas("Cave Root"));
  EXPECT_FALSE(SceneHas("Arena Root"));
  // LoadLevel derives the bundle from the scene name, so "Cave" is requested as "levels/cave".
  EXPECT_EQ(server_.Count("levels/cave"), 1);
}

// A missing bundle, a missing asset and a wrong type give null; a load refused at once calls back inside the
// call. The scene-object filter passes templates only.
TEST_F(ResourceManagerThreads, FailedLoadsAndTheSceneObjectFilterGiveNull) {
  Boot();
  Got noBundle;
  rm_->LoadObject(AssetID("no/such", "Thing"), noBundle.Callback(), false);
  // Checked without running a frame, which shows that the callback ran inside LoadObject. The
  // refused load leaves no slot taken either.
  EXPECT_EQ(noBundle.calls, 1) << "refused at once";
  EXPECT_EQ(noBundle.obj, nullptr);
  EXPECT_EQ(rm_->m_NormalLoadingCount, 0);

  Got noAsset;
  // Starts as a real object, so the null checked later must have come from the callback. The two
  // pointers below start the same way.
  noAsset.obj = go_;
  rm_->LoadObject(AssetID("chars/hero", "Nobody"), noAsset.Callback(), true);
  engine::Object* material = &*go_;
  engine::Object* notMaterial = &*go_;
  int filtered = 0;
  ResourceManagerFunction::LoadObject("ui/Glow.mat", [&](engine::Object* o) { material = o; });
  ResourceManagerFunction::LoadGameObject("ui/Glow.mat", [&](engine::GameObject* o) {
    notMaterial = o;
    ++filtered;
  }, 1);
  // Any result that replaces the marker ends the wait, a null included; the cast below then tells
  // a material from a failed load.
  ASSERT_TRUE(RunUntil([&] { return noAsset.calls && filtered && material != go_; }));
  EXPECT_EQ(noAsset.obj, nullptr);
  ASSERT_NE(dynamic_cast<engine::Material*>(material), nullptr) << "a plain load passes the material";
  EXPECT_EQ(notMaterial, nullptr) << "the filter turns it into nil";

  engine::Object* tpl = ResourceManagerFunction::LoadObjectSyncByAssetBundleName("chars/hero", "Hero");
  ASSERT_NE(tpl, nullptr);
  // The last argument 1 asks for an instantiated copy and 0 for the template itself, hence the two
  // different pointers.
  engine::GameObject* copy = ResourceManagerFunction::LoadGameObjectSync("effect/Fire01.prefab", 1);
  engine::GameObject* itself = ResourceManagerFunction::LoadGameObjectSync("effect/Fire01.prefab", 0);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(itself, nullptr);
  EXPECT_NE(copy, itself);
  EXPECT_EQ(copy->name(), "Fire01") << "the copy is named like its template";
  EXPECT_TRUE(SceneHas("Fire01"));
  EXPECT_EQ(ResourceManagerFunction::LoadGameObjectSync("chars/notes.txt", 1), nullptr);
  EXPECT_EQ(ResourceManagerFunction::LoadObjectSync("no/such.prefab"), nullptr);
  // The answer is 0 even for a bundle that has just been loaded from.
  EXPECT_EQ(ResourceManagerFunction::EditorHasBundle("chars/hero"), 0);
  EXPECT_EQ(ResourceManagerFunction::EditorHasBundle("anything"), 0);
}

// More normal loads than the limit wait for a slot; a free load waits until no normal load is in flight.
TEST_F(ResourceManagerThreads, LoadsQueueBeyondTheirLimits) {
  Boot();
  // Hold keeps the download open until Release, so the six loads below occupy their slots for as
  // long as the test looks at them.
  server_.SetFault("remote/only", BundleServer::Fault::Hold);
  std::vector<Got> flags(6);
  std::vector<int> order;
  for (int i = 0; i < 6; ++i) {
    // The index is captured by value because the callback runs after the loop has moved on. The
    // list order records completions by number: 0 to 5 for the flags, 6 for the hero, 7 for the
    // free load.
    rm_->LoadObject(AssetID("remote/only", "Flag"), [&, i](engine::Object* o) {
      flags[i].Callback()(o);
      order.push_back(i);
    }, false);
  }
  Got hero, fire;
  rm_->LoadObject(AssetID("chars/hero", "Hero"), [&](engine::Object* o) {
    hero.Callback()(o);
    order.push_back(6);
  }, false);
  rm_->LoadObject("effect/Fire01.prefab", [&](engine::Object* o) {
    fire.Callback()(o);
    order.push_back(7);
  }, true);
  // All six loads share one download, so a single request in flight is the state to wait for. The
  // extra frames give the queued loads time to start if the limits did not hold them back.
  ASSERT_TRUE(RunUntil([&] { return server_.InFlight() == 1; }));
  Frames(5);
  // Six normal loads fill the default limit, so the count stays at 6 with a seventh requested.
  EXPECT_EQ(rm_->m_NormalLoadingCount, 6);
  EXPECT_EQ(rm_->m_FreeLoadingCount, 0);
  EXPECT_EQ(hero.calls, 0) << "the seventh waits for a slot, though its bundle is local";
  EXPECT_EQ(fire.calls, 0);

  server_.Release();
  ASSERT_TRUE(RunUntil([&] { return fire.calls > 0; }));
  ASSERT_EQ(order.size(), 8u);
  // Only places 6 and 7 are checked; the order among the six that share a bundle is left open.
  EXPECT_EQ(order[6], 6) << "the queued normal load after the six";
  EXPECT_EQ(order[7], 7) << "the free load last";
  EXPECT_GT(fire.frame, hero.frame) << "the free load started once the normal ones were done";
  for (const Got& g : flags) {
    EXPECT_EQ(g.calls, 1);
    EXPECT_EQ(g.Name(), "Flag");
  }
  EXPECT_EQ(hero.Name(), "Hero");
  EXPECT_EQ(fire.Name(), "Fire01");
  EXPECT_EQ(rm_->m_NormalLoadingCount, 0);
  EXPECT_EQ(rm_->m_FreeLoadingCount, 0);

  // No limit: every load is in flight at once; free loads have their own limit.
  rm_->normalLoadMaxCount = 0;
  rm_->freeLoadMaxCount = 2;
  std::vector<Got> many(8), free(3);
  for (auto& g : many) rm_->LoadObject(AssetID("chars/hero", "Hero"), g.Callback(), false);
  // Read before any frame runs, so all eight loads were started and counted inside their own
  // LoadObject calls.
  EXPECT_EQ(rm_->m_NormalLoadingCount, 8);
  ASSERT_TRUE(RunUntil([&] { return many.back().calls > 0; }));
  for (auto& g : free) rm_->LoadObject(AssetID("chars/hero", "notes"), g.Callback(), true);
  // Two of the three start at once and the third is queued. That any start at once also shows that
  // all eight normal loads have ended, since free loads wait for those.
  EXPECT_EQ(rm_->m_FreeLoadingCount, 2);
  ASSERT_TRUE(RunUntil([&] { return free.back().calls > 0; }));
  EXPECT_EQ(free[0].frame, free[1].frame);
  // The third load can start only after one of the first two has given up its slot, so it ends in
  // a later frame.
  EXPECT_GT(free[2].frame, free[1].frame);
}

// A load past the time-out frees its slot and still calls back once, in the frame it ends; with no time-out
// it keeps its slot.
TEST_F(ResourceManagerThreads, TimedOutLoadFreesItsSlotAndStillDelivers) {
  Boot();
  server_.SetFault("remote/only", BundleServer::Fault::Hold);
  // With a single slot, the second load can run only if the first one gives its slot up.
  rm_->normalLoadMaxCount = 1;
  Got slow;
  rm_->LoadObject(AssetID("remote/only", "Flag"), slow.Callback(), false);
  ASSERT_TRUE(RunUntil([&] { return server_.InFlight() == 1; }));
  // 59 seconds and a frame stay below the limit of 60; the 2 seconds added next bring the total to
  // at least 61, which passes it.
  clock().Advance(59);
  Frames(1);
  EXPECT_EQ(rm_->m_NormalLoadingCount, 1);
  clock().Advance(2);
  Frames(1);
  EXPECT_EQ(rm_->m_NormalLoadingCount, 0) << "the slot is free after 60 seconds";
  // The load is not cancelled: it moves to this list, which holds it until its bundle arrives and
  // is empty again after the delivery.
  ASSERT_EQ(rm_->timoutWaitLoad.size(), 1u);
  EXPECT_EQ(slow.calls, 0);

  Got next;
  rm_->LoadObject(AssetID("chars/hero", "Hero"), next.Callback(), false);
  ASSERT_TRUE(RunUntil([&] { return next.calls > 0; }));
  EXPECT_EQ(next.Name(), "Hero");
  // The second load finished in the freed slot while the first was still held at the server.
  EXPECT_EQ(slow.calls, 0);

  server_.Release();
  ASSERT_TRUE(RunUntil([&] { return slow.calls > 0; }));
  EXPECT_EQ(slow.Name(), "Flag");
  EXPECT_TRUE(rm_->timoutWaitLoad.empty());
  // A few more frames, so that a second delivery of the same load would show in the count.
  Frames(3);
  EXPECT_EQ(slow.calls, 1);

  // 0 turns the time-out off, so even 600 seconds, ten times the earlier limit, do not move the
  // load to the waiting list.
  rm_->loadCancelTimeOut = 0;
  server_.SetFault("levels/cave", BundleServer::Fault::Hold);
  Got held;
  rm_->LoadObject(AssetID("levels/cave", "Cave"), held.Callback(), false);
  ASSERT_TRUE(RunUntil([&] { return server_.InFlight() == 1; }));
  clock().Advance(600);
  Frames(2);
  EXPECT_EQ(rm_->m_NormalLoadingCount, 1) << "no time-out: the slot stays taken";
  EXPECT_TRUE(rm_->timoutWaitLoad.empty());
  server_.Release();
  ASSERT_TRUE(RunUntil([&] { return held.calls > 0; }));
  EXPECT_EQ(held.obj, nullptr) << "a scene is no object";
}

// The resident bundles load within the call and stay loaded; the callback comes last.
TEST_F(ResourceManagerThreads, InitializeLoadsTheResidentBundles) {
  Boot();
  rm_->residentBundleNames = {"data", "lua", "no/such"};
  int calls = 0;
  std::size_t residentAtCallback = 0;
  rm_->initialize([&] {
    ++calls;
    // The size is noted inside the callback to prove that the list was already complete when the
    // callback ran.
    residentAtCallback = rm_->residentBundles.size();
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(residentAtCallback, 3u);
  ASSERT_EQ(rm_->residentBundles.size(), 3u);
  ASSERT_TRUE(rm_->residentBundles[0]);
  EXPECT_EQ(rm_->residentBundles[0]->name(), "data");
  ASSERT_TRUE(rm_->residentBundles[1]);
  EXPECT_FALSE(rm_->residentBundles[2]) << "a bundle that is not there leaves an empty slot";
  // Goes past the time after which unused bundles are released, so "data" survives only through
  // the one reference held in its resident slot.
  clock().Advance(AssetManager::UnusedBundleAutoReleaseTime() + 5);
  Frames(2);
  EXPECT_TRUE(rm_->residentBundles[0]) << "the reference is kept";
  EXPECT_EQ(AssetManager::BundleManager().Find("data")->RefCount(), 1);
  // A second call and a null callback are both accepted.
  rm_->initialize(nullptr);

  engine::Object::DestroyImmediate(go_);
  go_ = nullptr;
  EXPECT_EQ(ResourceManager::Singleton(), nullptr);
  EXPECT_TRUE(AssetManager::BundleManager().Find("data")) << "destroying the manager unloads nothing";
}

// A scene that does not load is reported to the caller (and logged), not completed as if it had loaded.
TEST_F(ResourceManagerThreads, SceneLoadFailuresReachTheCaller) {
  Boot();
  struct Case {
    std::string scene;
    int mode, sync;
    std::string error;
  };
  // Mode 1 loads additively, so the roots of Field and Arena are both present at the end. The
  // failing scene is tried with sync 0 and 1, and both ways must give the same error text and one
  // log entry each, hence the count of 2.
  const std::vector<Case> cases = {
      {"Missing", 0, 0, "Load Level levels/missing:Missing failed."},
      {"Missing", 1, 1, "Load Level levels/missing:Missing failed."},
      {"Field", 1, 1, ""},
      {"Arena", 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    std::string error = "unset";
    ResourceManagerFunction::LoadLevel(c.scene, [&](const std::string& e) { error = e; }, c.mode, c.sync);
    ASSERT_TRUE(RunUntil([&] { return error != "unset"; }));
    EXPECT_EQ(error, c.error);
  }
  EXPECT_TRUE(SceneHas("Field Root"));
  EXPECT_TRUE(SceneHas("Arena Root")) << "both additive";
  EXPECT_EQ(items_->Count("ResourceManager", Kestra::LogSeverity::Error,
                          "ResourceManager::LoadLevel error!Load Level levels/missing:Missing failed."),
            2);
}

// Multi-loads call back once with the results in path order, null where a load failed.
TEST_F(ResourceManagerThreads, MultiLoadsKeepThePathOrder) {
  Boot();
  int emptyCalls = 0;
  ResourceManagerFunction::LoadMutiObject({}, [&](const std::vector<engine::Object*>& objs) {
    ++emptyCalls;
    EXPECT_TRUE(objs.empty());
  });
  EXPECT_EQ(emptyCalls, 1) << "an empty list calls back at once";

  std::vector<engine::Object*> objects;
  std::vector<engine::GameObject*> copies;
  int calls = 0;
  // The middle path fails on purpose: its null keeps its place, so result i belongs to path i and
  // the material stays at index 2.
  const std::vector<std::string> paths = {"effect/Fire01.prefab", "no/such.prefab", "ui/Glow.mat"};
  ResourceManagerFunction::LoadMutiObjectFree(paths, [&](const std::vector<engine::Object*>& objs) {
    objects = objs;
    ++calls;
  });
  // Runs alongside the free load of the same paths. The 1 asks for copies, so index 0 is a new
  // object here but the template in the other list, and the material becomes null because it is no
  // template.
  ResourceManagerFunction::LoadMutiGameObject(paths, [&](const std::vector<engine::GameObject*>& objs) {
    copies = objs;
    ++calls;
  }, 1);
  ASSERT_TRUE(RunUntil([&] { return calls == 2; }));
  ASSERT_EQ(objects.size(), 3u);
  ASSERT_NE(objects[0], nullptr);
  EXPECT_EQ(objects[0]->name(), "Fire01");
  EXPECT_EQ(objects[1], nullptr);
  EXPECT_NE(dynamic_cast<engine::Material*>(objects[2]), nullptr);
  ASSERT_EQ(copies.size(), 3u);
  ASSERT_NE(copies[0], nullptr);
  EXPECT_NE(copies[0], objects[0]) << "instantiated";
  EXPECT_EQ(copies[0]->name(), "Fire01");
  EXPECT_EQ(copies[1], nullptr);
  EXPECT_EQ(copies[2], nullptr) << "not a template";
  // More frames, so that a callback made twice would raise the count above 2.
  Frames(3);
  EXPECT_EQ(calls, 2);
}

// Without a resource manager the function library still calls back, with null.
TEST_F(ResourceManagerThreads, FunctionsWithoutAManagerCallBackWithNull) {
  Boot();
  engine::Object::DestroyImmediate(go_);
  go_ = nullptr;
  int calls = 0;
  ResourceManagerFunction::LoadObject("effect/Fire01.prefab", [&](engine::Object* o) {
    EXPECT_EQ(o, nullptr);
    ++calls;
  });
  ResourceManagerFunction::LoadMutiGameObject({"a", "b"}, [&](const std::vector<engine::GameObject*>& objs) {
    EXPECT_EQ(objs, std::vector<engine::GameObject*>(2, nullptr));
    ++calls;
  }, 0);
  // No frame has run since the requests, so both callbacks came from inside their calls.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ResourceManagerFunction::LoadObjectSync("effect/Fire01.prefab"), nullptr);
  // One entry for each of the three wrapper calls: the load of two paths logs once, not once per
  // path.
  EXPECT_EQ(items_->Count("ResourceManager", Kestra::LogSeverity::Error,
                          "ResourceManagerFunction error!there is no ResourceManager"),
            3);
}

// The unused-asset unload, from C++ and from the script face, releases what nothing refers to (the next
// load makes it anew) and keeps what a reference holds.
TEST_F(ResourceManagerThreads, UnloadUnusedAssetsReleasesOnlyUnreferencedAssets) {
  Boot();
  ASSERT_NE(AssetManager::LoadBundleSync("chars/hero"), nullptr);  // the bundle stays open throughout
  engine::Resources::UnloadUnusedAssets();                         // what earlier tests left behind
  for (const bool fromScripts : {false, true}) {
    SCOPED_TRACE(fromScripts ? "script face" : "C++");
    // The Ref counts as a reference and keeps the template alive, whereas the plain pointer to the
    // text asset below does not protect it.
    engine::Ref<engine::Object> hero(rm_->LoadObjectSync("chars/hero", "Hero"));
    engine::Object* notes = rm_->LoadObjectSync("chars/hero", "notes");
    ASSERT_TRUE(hero && notes);
    // Taken before the unload, because notes points to a destroyed object afterwards and must not
    // be read again.
    const int notesId = notes->GetInstanceID();
    const long long objects = engine::Object::LiveCount();
    if (fromScripts)
      ResourceManagerFunction::UnloadUnusedAssets();
    else
      ResourceManager::UnloadUnusedAssets();
    // The count was taken with both assets loaded, so a drop of exactly one means that the text
    // asset alone was released.
    EXPECT_EQ(engine::Object::LiveCount(), objects - 1) << "the text asset went";
    EXPECT_TRUE(hero) << "the referenced template stays";
    EXPECT_EQ(rm_->LoadObjectSync("chars/hero", "Hero"), hero.Get());
    engine::Object* again = rm_->LoadObjectSync("chars/hero", "notes");
    ASSERT_NE(again, nullptr);
    // Identities are compared instead of pointers, as a new object may land at the address of the
    // old one.
    EXPECT_NE(again->GetInstanceID(), notesId) << "made anew by its next load";
    // Releases the text asset just loaded again, so the second round starts without it, as the
    // first did.
    engine::Resources::UnloadUnusedAssets();
  }
}

}  // namespace
