#include "assets/AssetManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "assets/AssetBundleManager.h"
#include "assets/BundleCacheStore.h"
#include "core/Scheduler.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/scene/SceneManager.h"
#include "support/AssetWorld.h"
#include "support/LogItemCapture.h"

namespace {

using Kestra::AssetManager;
using engine::LoadSceneMode;
using kestra_test::BundleServer;

class AssetManagerThreads : public kestra_test::AssetWorld {
 protected:
  static const engine::TypeInfo* TextType() { return engine::TypeRegistry::Get().Of<engine::TextAsset>(); }
  static bool SceneHas(const std::string& object) { return engine::GameObject::Find(object) != nullptr; }
};

// The whole road from the package: manifest, file info (hash check on), bundle with its dependency, an
// object template, a text asset and a scene, with no request to the server.
TEST_F(AssetManagerThreads, LoadsTemplateObjectAndSceneFromThePackage) {
  Boot();
  ASSERT_FALSE(AssetManager::GetBundleMd5("chars/hero").empty()) << "file info installed";

  auto hero = AssetManager::LoadObject(Kestra::AssetID("chars/hero", "Hero"));
  auto notes = AssetManager::LoadObject("chars/hero", "notes", TextType());
  ASSERT_TRUE(Wait(hero));
  ASSERT_TRUE(Wait(notes));
  EXPECT_EQ(hero->Error(), "");
  auto* tpl = hero->GetObject<engine::GameObject>();
  ASSERT_NE(tpl, nullptr);
  EXPECT_EQ(tpl->name(), "Hero");
  ASSERT_NE(notes->GetObject<engine::TextAsset>(), nullptr);
  EXPECT_EQ(notes->GetObject<engine::TextAsset>()->text(), "plain notes\n");
  EXPECT_EQ(notes->GetObject<engine::GameObject>(), nullptr) << "a typed view of another type is null";

  auto level = AssetManager::LoadLevel("levels/arena", "Arena", LoadSceneMode::Single, false);
  ASSERT_TRUE(Wait(level));
  EXPECT_EQ(level->Error(), "");
  EXPECT_TRUE(SceneHas("Arena Root"));
  EXPECT_EQ(server_.TotalCount(), 0) << "everything came from the package";
  EXPECT_EQ(AssetManager::PendingCount(), 0u);
}

// Downloads the bundle the package lacks (its dependency comes from the package) into the cache, and a
// frame routine awaits the wait objects.
TEST_F(AssetManagerThreads, LoadsFromADownloadedBundleThroughARoutine) {
  Boot();
  std::string error = "unset";
  engine::GameObject* flag = nullptr;
  bool done = false;
  Kestra::Scheduler::RunCoroutine([](std::string& err, engine::GameObject*& out, bool& fin) -> engine::Routine {
    auto wait = AssetManager::LoadObject("remote/only", "Flag");
    co_await wait;
    err = wait->Error();
    out = wait->GetObject<engine::GameObject>();
    fin = true;
  }(error, flag, done));
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(error, "");
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->name(), "Flag");
  EXPECT_EQ(server_.Count("remote/only"), 1);
  EXPECT_EQ(server_.Count("chars/hero"), 0);
  const std::string md5 = AssetManager::GetBundleMd5("remote/only");
  EXPECT_EQ(server_.Versions("remote/only"), std::vector<std::string>{md5});
  EXPECT_TRUE(std::filesystem::exists(AssetManager::CachePath() + "/remote/only-" + md5));
  EXPECT_TRUE(AssetManager::IsVersionCached("remote/only"));
}

// Each failure says what failed and where: the load's error stays the system's text, and the log names the
// bundle and the asset.
TEST_F(AssetManagerThreads, ErrorsSayWhatAndWhere) {
  Boot();
  // A cached copy of remote/only, for the case whose file goes missing.
  auto fetched = AssetManager::LoadObject("remote/only", "Flag");
  ASSERT_TRUE(Wait(fetched));
  ASSERT_EQ(fetched->Error(), "");
  ASSERT_TRUE(AssetManager::UnloadAsseBundleImmediate("remote/only"));
  const std::string cached = AssetManager::CachePath() + "/remote/only-" + AssetManager::GetBundleMd5("remote/only");
  ASSERT_TRUE(std::filesystem::exists(cached));

  struct Case {
    const char* name;
    std::function<std::string()> load;  // the load's error
    std::string error;
    const char* module;
    Kestra::LogSeverity severity;
    std::string logged;
  };
  const auto async = [this](const std::string& bundle, const std::string& asset, const engine::TypeInfo* type,
                            std::function<void()> after = nullptr) {
    return [=, this] {
      auto wait = AssetManager::LoadObject(bundle, asset, type);
      if (after) after();
      EXPECT_TRUE(Wait(wait));
      EXPECT_EQ(wait->GetObject(), nullptr);
      return wait->Error();
    };
  };
  const auto W = Kestra::LogSeverity::Warning;
  const auto E = Kestra::LogSeverity::Error;
  const std::vector<Case> cases = {
      {"an asset not in its bundle", async("chars/hero", "Nobody", nullptr), "Load asset bundle chars/hero:Nobody failed.",
       "AssetManager", W, "The asset Nobody is not in the bundle chars/hero"},
      {"an asset of another type", async("chars/hero", "Hero", TextType()), "Load asset bundle chars/hero:Hero failed.",
       "AssetManager", W, "The asset Hero of type TextAsset is not in the bundle chars/hero"},
      {"a synchronous load of an asset not in its bundle",
       [] { return AssetManager::LoadObjectSync("chars/hero", "Nobody") ? "loaded" : ""; }, "", "AssetManager", W,
       "The asset Nobody is not in the bundle chars/hero"},
      {"a bundle the manifest does not list", async("no/such", "Hero", nullptr), "Load asset bundle no/such:Hero failed.",
       "AssetBundleManager", E,
       "The manifest does not list the bundle no/such. The bundle no/such is not record in the manifest."},
      {"a synchronous load of a bundle the manifest does not list",
       [] {
         AssetManager::SetIgnoreHashCheck(true);
         engine::Object* o = AssetManager::LoadObjectSync("no/such", "Hero");
         AssetManager::SetIgnoreHashCheck(false);
         return o ? "loaded" : "";
       },
       "", "AssetBundleManager", E, "The manifest does not list the bundle no/such. It is not in the cache or the package."},
      {"a cached file that went missing",
       async("remote/only", "Flag", nullptr, [&] { std::filesystem::remove(cached); }),
       "The asset at: " + server_.Url() + "/remote/only?v=" + AssetManager::GetBundleMd5("remote/only") +
           " with hash " + AssetManager::GetBundleMd5("remote/only") + " is missing from the cache: " + cached,
       nullptr, W, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kestra_test::ScopedLogItemCapture logs;
    EXPECT_EQ(c.load(), c.error);
    if (c.module) {
      EXPECT_EQ(logs->Count(c.module, c.severity, c.logged), 1);
    }
    for (const auto& item : logs->items()) EXPECT_EQ(item.Message.find("not an asset bundle"), std::string::npos);
  }
}

// A download that failed (a 404) is not served again from the manager: a retry right after it makes a new
// request, which the server now answers.
TEST_F(AssetManagerThreads, ARetryAfterAFailedDownloadAsksTheServerAgain) {
  Boot();
  server_.SetFault("remote/only", BundleServer::Fault::NotFoundOnce);
  auto failed = AssetManager::LoadObject("remote/only", "Flag");
  ASSERT_TRUE(Wait(failed));
  EXPECT_EQ(failed->Error(), "404");
  EXPECT_EQ(failed->GetObject(), nullptr);
  EXPECT_EQ(server_.Count("remote/only"), 1);

  auto retry = AssetManager::LoadObject("remote/only", "Flag");
  ASSERT_TRUE(Wait(retry));
  EXPECT_EQ(retry->Error(), "");
  ASSERT_NE(retry->GetObject<engine::GameObject>(), nullptr);
  EXPECT_EQ(server_.Count("remote/only"), 2);
}

// A missing bundle, a missing asset and a wrong type: the error text and a null object, in both forms.
TEST_F(AssetManagerThreads, FailedLoadsGiveTheErrorAndNull) {
  Boot();
  struct Case {
    std::string bundle, asset;
    const engine::TypeInfo* type;
    bool finishedAtOnce;
  };
  const std::vector<Case> cases = {
      {"no/such", "Hero", nullptr, true},
      {"chars/hero", "Nobody", nullptr, false},
      {"chars/hero", "Hero", TextType(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle + ":" + c.asset);
    const std::string expected = "Load asset bundle " + c.bundle + ":" + c.asset + " failed.";
    auto wait = AssetManager::LoadObject(c.bundle, c.asset, c.type);
    EXPECT_EQ(!wait->keepWaiting(), c.finishedAtOnce);
    ASSERT_TRUE(Wait(wait));
    EXPECT_EQ(wait->Error(), expected);
    EXPECT_EQ(wait->GetObject(), nullptr);

    std::string cbError = "unset";
    engine::Object* cbObject = &*engine::GameObject::Create("marker");
    AssetManager::LoadObject(c.bundle, c.asset, c.type, [&](engine::Object* o, const std::string& e) {
      cbObject = o;
      cbError = e;
    });
    ASSERT_TRUE(RunUntil([&] { return cbError != "unset"; }));
    EXPECT_EQ(cbError, expected);
    EXPECT_EQ(cbObject, nullptr);
  }
  EXPECT_EQ(AssetManager::PendingCount(), 0u);
}

// The callback form of the remote manifest reports a manifest it could not start as a failure.
TEST_F(AssetManagerThreads, RemoteManifestCallbackReportsItsOutcome) {
  std::string refused = "unset";
  AssetManager::LoadRemoteManifest("../AssetBundle", [&](const std::string& e) { refused = e; });
  EXPECT_EQ(refused, "Can not load local manifest: ../AssetBundle");
  EXPECT_FALSE(AssetManager::LoadLocalManifest("missing-manifest"));

  std::string fetched = "unset";
  AssetManager::LoadRemoteManifest("AssetBundle", [&](const std::string& e) { fetched = e; });
  ASSERT_TRUE(RunUntil([&] { return fetched != "unset"; }));
  EXPECT_EQ(fetched, "");
  EXPECT_TRUE(AssetManager::HasManifest());
  EXPECT_EQ(server_.Count("AssetBundle"), 1);
  EXPECT_EQ(AssetManager::ABCount(), 0) << "the manifest bundle is unloaded once installed";
}

// The file info bundle comes from the server into the cache; an empty one is an error.
TEST_F(AssetManagerThreads, BundleFileInfoUpdatesFromTheServer) {
  auto wait = AssetManager::LoadBundleFileInfo();
  ASSERT_TRUE(Wait(wait));
  EXPECT_EQ(wait->Error(), "");
  EXPECT_EQ(AssetManager::GetBundleSize("levels/field"), static_cast<int>(Built("levels/field")->size));
  EXPECT_TRUE(std::filesystem::exists(AssetManager::CachePath() + "/file_info.txt"));

  server_.Put("file_info.txt", std::vector<uint8_t>{});
  std::string error = "unset";
  AssetManager::LoadBundleFileInfo([&](const std::string& e) { error = e; });
  ASSERT_TRUE(RunUntil([&] { return error != "unset"; }));
  EXPECT_EQ(error, "Load from cache error!File info data is empty!");
}

// A file info that does not read is reported to the caller of each way in, and the file info already
// installed stays.
TEST_F(AssetManagerThreads, AFileInfoThatDoesNotReadIsReported) {
  Boot();
  const int size = static_cast<int>(Built("levels/field")->size);
  ASSERT_EQ(AssetManager::GetBundleSize("levels/field"), size);
  server_.Put("file_info.txt", std::string("not a file info"));
  std::string error = "unset";
  AssetManager::LoadBundleFileInfo([&](const std::string& e) { error = e; });
  ASSERT_TRUE(RunUntil([&] { return error != "unset"; }));
  EXPECT_EQ(error.rfind("BundleFileInfo error!", 0), 0u) << error;
  EXPECT_EQ(AssetManager::GetBundleSize("levels/field"), size) << "the installed one stays";

  // The broken file is now the cached one, which the local read takes first.
  const std::string local = AssetManager::LoadLocalBundleFileInfo();
  EXPECT_EQ(local.rfind("BundleFileInfo error!", 0), 0u) << local;
  std::string direct;
  const std::string bytes("\x00garbage", 8);
  EXPECT_FALSE(AssetManager::BundleManager().SetFileInfo(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), &direct));
  EXPECT_FALSE(direct.empty());
  EXPECT_TRUE(AssetManager::BundleManager().SetFileInfo({}, &direct)) << "no bytes: nothing to install";
  EXPECT_EQ(direct, "");
  EXPECT_EQ(AssetManager::GetBundleSize("levels/field"), size);
}

// Updates bring a version into the cache with progress figures; a version already local needs no request.
TEST_F(AssetManagerThreads, UpdateBundleReportsProgressAndEnds) {
  Boot();
  int updates = 0;
  float lastProgress = -1;
  int lastBytes = -1, lastLength = -1;
  std::string error = "unset";
  AssetManager::UpdateBundle("remote/only", [&](float p, int speed, int bytes, int length) {
    ++updates;
    EXPECT_GE(speed, 0);
    lastProgress = p;
    lastBytes = bytes;
    lastLength = length;
  }, [&](const std::string& e) { error = e; });
  ASSERT_TRUE(RunUntil([&] { return error != "unset"; }));
  EXPECT_EQ(error, "");
  EXPECT_GE(updates, 1);
  EXPECT_EQ(lastLength, 0);
  EXPECT_TRUE(AssetManager::IsVersionCached("remote/only"));
  EXPECT_EQ(AssetManager::ABCount(), 0) << "an update does not open the bundle";
  (void)lastProgress;
  (void)lastBytes;

  auto local = AssetManager::UpdateBundle("chars/hero");
  EXPECT_FALSE(local->keepWaiting());
  EXPECT_EQ(local->Error(), "");
  EXPECT_EQ(AssetManager::UpdateBundle("chars/hero", "")->Error(), "Bundle hash is invalid");
  EXPECT_EQ(server_.Count("chars/hero"), 0);
}

// Single-mode loads take turns; an additive load still waiting when a single one starts fails.
TEST_F(AssetManagerThreads, LevelLoadsTakeTurns) {
  Boot();
  auto additive = AssetManager::LoadLevel("levels/field", "Field", LoadSceneMode::Additive, false);
  auto first = AssetManager::LoadLevel("levels/arena", "Arena", LoadSceneMode::Single, false);
  auto second = AssetManager::LoadLevel("levels/field", "Field", LoadSceneMode::Single, true);
  ASSERT_TRUE(Wait(additive));
  EXPECT_EQ(additive->Error(), "Single level changed \"Field\" in \"levels/field\"");
  ASSERT_TRUE(Wait(first));
  EXPECT_EQ(first->Error(), "");
  EXPECT_TRUE(second->keepWaiting() || second->Error() == "");
  ASSERT_TRUE(Wait(second));
  EXPECT_EQ(second->Error(), "");
  EXPECT_TRUE(SceneHas("Field Root"));
  EXPECT_FALSE(SceneHas("Arena Root")) << "the second single load replaced the first";

  auto extra = AssetManager::LoadLevel("levels/arena", "Arena", LoadSceneMode::Additive, true);
  ASSERT_TRUE(Wait(extra));
  EXPECT_EQ(extra->Error(), "");
  EXPECT_TRUE(SceneHas("Arena Root"));
  EXPECT_TRUE(SceneHas("Field Root"));
}

// A sync load is done one frame after the scene was loaded; a scene the bundle lacks is an error.
TEST_F(AssetManagerThreads, SceneLoadFailuresReachTheCaller) {
  Boot();
  auto sync = AssetManager::LoadLevel("levels/field", "Field", LoadSceneMode::Single, true);
  ASSERT_TRUE(RunUntil([&] { return SceneHas("Field Root"); }));
  EXPECT_TRUE(sync->keepWaiting()) << "reported one frame after the load";
  Frames(1);
  EXPECT_FALSE(sync->keepWaiting());
  EXPECT_EQ(sync->Error(), "");

  for (bool syncLoad : {true, false}) {
    SCOPED_TRACE(syncLoad ? "sync" : "async");
    std::string error = "unset";
    AssetManager::LoadLevel("levels/field", "Missing", LoadSceneMode::Single, syncLoad,
                            [&](const std::string& e) { error = e; });
    ASSERT_TRUE(RunUntil([&] { return error != "unset"; }));
    EXPECT_EQ(error, "Load Level levels/field:Missing failed.");
  }
  auto noBundle = AssetManager::LoadLevel("levels/none", "None", LoadSceneMode::Single, false);
  EXPECT_FALSE(noBundle->keepWaiting());
  EXPECT_EQ(noBundle->Error(), "Load Level levels/none:None failed.");
  // The queue is free again: a later single load goes ahead.
  auto after = AssetManager::LoadLevel("levels/arena", "Arena", LoadSceneMode::Single, false);
  ASSERT_TRUE(Wait(after));
  EXPECT_EQ(after->Error(), "");
}

// Dispose while a download runs: the load ends as disposed, the dispose wait ends when the bundle task did,
// and then nothing is loaded.
TEST_F(AssetManagerThreads, DisposeWhileLoadsRun) {
  Boot();
  server_.SetFault("remote/only", BundleServer::Fault::Hold);
  auto held = AssetManager::LoadObject("remote/only", "Flag");
  auto local = AssetManager::LoadObject("chars/hero", "Hero");
  ASSERT_TRUE(RunUntil([&] { return server_.InFlight() == 1; }));
  EXPECT_GE(AssetManager::ABCount(), 2);
  std::string cbError = "unset";
  AssetManager::LoadObject("remote/only", "Flag", nullptr, [&](engine::Object*, const std::string& e) { cbError = e; });

  auto disposed = AssetManager::Dispose();
  EXPECT_FALSE(AssetManager::HasManifest());
  EXPECT_EQ(AssetManager::PendingCount(), 0u);
  EXPECT_FALSE(held->keepWaiting());
  EXPECT_EQ(held->Error(), "AssetManager Disposed");
  EXPECT_EQ(held->GetObject(), nullptr);
  // The download reaches the server without waiting for a frame, so the local load may still be pending
  // (it ends as disposed) or already past its bundle (its asset request ends it at the next frame).
  EXPECT_TRUE(RunUntil([&] { return !local->keepWaiting(); }, std::chrono::seconds(1)));
  // The download goes on into the cache, but no bundle waits for it any more.
  ASSERT_TRUE(Wait(disposed));
  EXPECT_EQ(AssetManager::ABCount(), 0);
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
  Frames(3);
  EXPECT_EQ(cbError, "unset") << "recorded callbacks are dropped";
  server_.Release();
  const std::string md5 = Built("remote/only")->md5;
  ASSERT_TRUE(RunUntil([&] { return AssetManager::IsVersionCached("remote/only", md5); }));
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty()) << "download-only: not opened";

  // The boot starts again from the dispose.
  Boot();
  auto again = AssetManager::LoadObject("remote/only", "Flag");
  ASSERT_TRUE(Wait(again));
  EXPECT_EQ(again->Error(), "");
  EXPECT_NE(again->GetObject(), nullptr);
  EXPECT_EQ(server_.Count("remote/only"), 1) << "taken from the cache the second time";
}

// A load whose asset request was under way when everything was disposed ends later without touching the
// bundle that the next boot loads under the same name.
TEST_F(AssetManagerThreads, ALoadFromBeforeADisposeLeavesTheNextBootsBundleAlone) {
  Boot();
  auto old = AssetManager::LoadObject("chars/hero", "Hero");
  ASSERT_TRUE(RunUntil([&] { return AssetManager::PendingCount() == 0; })) << "its asset request has started";
  ASSERT_TRUE(old->keepWaiting());
  auto disposed = AssetManager::Dispose();
  ASSERT_TRUE(Wait(disposed));
  Boot();
  ASSERT_NE(AssetManager::LoadBundleSync("chars/hero"), nullptr);
  auto item = AssetManager::BundleManager().Find("chars/hero");
  ASSERT_TRUE(item);
  ASSERT_EQ(item->RefCount(), 1);
  ASSERT_TRUE(Wait(old));
  EXPECT_EQ(item->RefCount(), 1) << "the old load gave back no reference of the new one";
  EXPECT_EQ(AssetManager::BundleManager().Find("chars/hero"), item);

  // The same for a manifest load under way: it installs nothing once disposed.
  auto manifest = AssetManager::LoadLocalManifest("AssetBundle");
  ASSERT_TRUE(RunUntil([&] { return AssetManager::PendingCount() == 0; }));
  ASSERT_TRUE(Wait(AssetManager::Dispose()));
  ASSERT_TRUE(Wait(manifest));
  EXPECT_FALSE(AssetManager::HasManifest());
}

// An additive scene whose load had started when a single-mode load came is unloaded again once it loaded.
TEST_F(AssetManagerThreads, AnAdditiveSceneOvertakenByASingleLoadIsUnloaded) {
  Boot();
  server_.SetFault("levels/cave", BundleServer::Fault::Hold);
  auto additive = AssetManager::LoadLevel("levels/field", "Field", LoadSceneMode::Additive, false);
  ASSERT_TRUE(RunUntil([&] { return AssetManager::PendingCount() == 0; })) << "its scene load has started";
  ASSERT_TRUE(additive->keepWaiting());
  auto single = AssetManager::LoadLevel("levels/cave", "Cave", LoadSceneMode::Single, false);
  ASSERT_TRUE(Wait(additive));
  EXPECT_EQ(additive->Error(), "Single level changed \"Field\" in \"levels/field\"");
  Frames(2);
  EXPECT_FALSE(SceneHas("Field Root")) << "unloaded again";
  EXPECT_TRUE(single->keepWaiting()) << "the single load is still held";
  server_.Release();
  ASSERT_TRUE(Wait(single));
  EXPECT_EQ(single->Error(), "");
  EXPECT_TRUE(SceneHas("Cave Root"));
}

// The boot's order: dispose, local manifest, file info, level; then the version stamp is saved and read.
TEST_F(AssetManagerThreads, BootOrderReachesTheGameSceneAndStampsTheVersion) {
  std::string levelError = "unset";
  bool finished = false;
  Kestra::Scheduler::RunCoroutine([](std::string& err, bool& fin) -> engine::Routine {
    co_await AssetManager::Dispose();
    co_await engine::EndOfFrame();
    auto manifest = AssetManager::LoadLocalManifest("AssetBundle");
    if (manifest) co_await manifest;
    AssetManager::LoadLocalBundleFileInfo();
    AssetManager::SetIgnoreHashCheck(true);
    auto level = AssetManager::LoadLevel("levels/arena", "Arena", LoadSceneMode::Single, true);
    co_await level;
    err = level->Error();
    fin = true;
  }(levelError, finished));
  ASSERT_TRUE(RunUntil([&] { return finished; }));
  EXPECT_EQ(levelError, "");
  EXPECT_TRUE(SceneHas("Arena Root"));

  const std::string stamp = AssetManager::CalculateVersion();
  EXPECT_EQ(stamp.size(), 8u) << stamp;
  AssetManager::SaveVersion(stamp);
  EXPECT_EQ(AssetManager::LoadVersion(), stamp);
  AssetManager::ClearCache();
  EXPECT_EQ(AssetManager::LoadVersion(), "") << "no packaged version text";
}

// Synchronous loads: the object load gives its reference back; the bundle load keeps it.
TEST_F(AssetManagerThreads, SynchronousLoads) {
  Boot();
  engine::Object* hero = AssetManager::LoadObjectSync("chars/hero", "Hero");
  ASSERT_NE(dynamic_cast<engine::GameObject*>(hero), nullptr);
  auto item = AssetManager::BundleManager().Find("chars/hero");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->RefCount(), 0);
  EXPECT_EQ(AssetManager::LoadObjectSync("remote/only", "Flag"), nullptr) << "never downloads";
  EXPECT_EQ(AssetManager::LoadObjectSync("chars/hero", "Hero", TextType()), nullptr);
  ASSERT_NE(AssetManager::LoadBundleSync("data"), nullptr);
  EXPECT_EQ(AssetManager::BundleManager().Find("data")->RefCount(), 1);
  EXPECT_TRUE(AssetManager::UnloadAsseBundle("data"));
  EXPECT_TRUE(AssetManager::UnloadAsseBundleImmediate("data"));
  EXPECT_FALSE(AssetManager::UnloadAsseBundle("data"));
  const auto info = AssetManager::GetBundleInfo("remote/only");
  EXPECT_FALSE(info.IsCached());
}

// A second single-mode load waits for the first: while the first has not ended, the second (a synchronous
// load of a bundle that is ready at once) starts nothing; it loads its scene only after the first ended.
TEST_F(AssetManagerThreads, TheSecondSingleLoadWaitsForTheFirst) {
  Boot();
  auto first = AssetManager::LoadLevel("levels/arena", "Arena", LoadSceneMode::Single, false);
  auto second = AssetManager::LoadLevel("levels/field", "Field", LoadSceneMode::Single, true);
  int firstEnded = -1, fieldLoaded = -1, waitingFrames = 0;
  ASSERT_TRUE(RunUntil([&] {
    const int frame = engine::Time::frameCount();
    if (firstEnded < 0 && !first->keepWaiting()) firstEnded = frame;
    if (fieldLoaded < 0 && SceneHas("Field Root")) fieldLoaded = frame;
    if (firstEnded < 0) {
      ++waitingFrames;
      EXPECT_TRUE(second->keepWaiting()) << "frame " << frame;
      EXPECT_LT(fieldLoaded, 0) << "the second load started before the first ended, frame " << frame;
    }
    return !second->keepWaiting();
  }));
  EXPECT_EQ(first->Error(), "");
  EXPECT_EQ(second->Error(), "");
  EXPECT_GT(waitingFrames, 1) << "the first load took frames, so the second had a chance to go ahead";
  EXPECT_GE(fieldLoaded, firstEnded);
  EXPECT_TRUE(SceneHas("Field Root"));
  EXPECT_FALSE(SceneHas("Arena Root"));
}

}  // namespace
