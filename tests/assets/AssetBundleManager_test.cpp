/*
 * Drives the asset bundle manager over small generated bundles, checking reference counts, release
 * timers, variants and failures. The fixture builds each bundle's bytes, records their hash in
 * both the manifest and the file info, and places the file in the cache, on the test server or in
 * neither. Tests add bundles, install the records, acquire by name, then step game time and look
 * at what is still loaded. Server faults are set before the acquire that meets them, and a held
 * download goes on once the server is released.
 */
#include "assets/AssetBundleManager.h"

#include <gtest/gtest.h>

#include "BundleTestFixture.h"
#include "engine/assets/Assets.h"
#include "support/LogItemCapture.h"

namespace {

using Kestra::AssetBundleItem;
using kestra_test::BundleServer;
using kestra_test::MakeBundle;
using kestra_test::Md5Of;

// A manifest and file info over bundles that sit in the cache (or only on the server), with the test's
// release time stepped by the clock.
class AssetBundleManagerThreads : public kestra_test::BundleWorld {
 protected:
  void SetUp() override {
    BundleWorld::SetUp();
    manifest_ = std::make_unique<engine::AssetBundleManifest>();
    // A quarter second per frame: Seconds(31) runs 124 frames, so a release time passes without
    // real waiting.
    clock().set_step(0.25);
  }
  // The manager was given a raw pointer to the manifest in Install, so the base is torn down first
  // and the manifest freed after it.
  void TearDown() override {
    BundleWorld::TearDown();
    manifest_.reset();
  }
  // where: "cache", "server" or "nowhere" (recorded in the manifest and file info only).
  void AddBundle(const std::string& name, std::vector<std::string> dependencies, const std::string& where = "cache") {
    const auto bytes = MakeBundle(name, "content of " + name);
    const std::string hash = Md5Of(bytes);
    manifest_->Add({name, hash, 0, std::move(dependencies)});
    records_.push_back({name, static_cast<std::int32_t>(bytes.size()), hash});
    // The cache names a file by bundle and content hash, so the hash must be taken from the very
    // bytes written here.
    if (where == "cache") kestra_test::WriteAll(CacheFile(name + "-" + hash), bytes);
    if (where == "server") server_.Put(name, bytes);
  }
  // Tests call this after the last AddBundle and after any edit of records_ or manifest_.
  void Install() {
    InstallFileInfo(records_);
    manager_->SetManifest(manifest_.get());
  }
  bool Loaded(const std::string& name) { return engine::AssetBundle::FindLoaded(name) != nullptr; }
  // -1 means the manager has no item of that name, which differs from an item that is still there
  // with 0 references.
  int Refs(const std::string& name) {
    auto item = manager_->Find(name);
    return item ? item->RefCount() : -1;
  }
  // Leaves the caller holding the one reference that the acquire took. An item also counts as
  // ready when its load failed, so a test that cares must look at Error() itself.
  std::shared_ptr<AssetBundleItem> AcquireReady(const std::string& name) {
    auto item = manager_->AcquireAsync(name);
    if (!item) return nullptr;
    EXPECT_TRUE(RunUntil([&] { return manager_->GetReadyItem(name) != nullptr; })) << name;
    return item;
  }
  // Whole seconds of game time.
  void Seconds(double s) { Frames(static_cast<int>(s / clock().step())); }

  std::unique_ptr<engine::AssetBundleManifest> manifest_;
  std::vector<Kestra::BundleFileInfo::Data> records_;
  kestra_test::ScopedLogItemCapture logs_;
};

TEST_F(AssetBundleManagerThreads, DependenciesAndVariantsAreResolvedCountedAndReleased) {
  AddBundle("common", {});
  AddBundle("chars.hd", {"common"});
  AddBundle("chars.sd", {"common"});
  // Asks for chars.hd while only "sd" is active, so the dependency is remapped to chars.sd and
  // chars.hd never gets an item.
  AddBundle("arena", {"chars.hd", "common"});
  Install();
  manager_->ActiveVariants = {"sd"};
  auto arena = AcquireReady("arena");
  ASSERT_TRUE(arena);
  ASSERT_NE(arena->Dependencies(), nullptr);
  ASSERT_EQ(arena->Dependencies()->size(), 2u);
  EXPECT_EQ((*arena->Dependencies())[0]->BundleName(), "chars.sd") << "the active variant wins";
  EXPECT_EQ(Refs("arena"), 1);
  EXPECT_EQ(Refs("chars.sd"), 1);
  EXPECT_EQ(Refs("common"), 2) << "from arena and from chars.sd";
  EXPECT_EQ(Refs("chars.hd"), -1);
  // One block per item: its own line, then its direct dependencies indented with their current
  // counts, then an empty line.
  EXPECT_EQ(manager_->Details(),
            "arena\trefCount=1\n\tchars.sd\trefCount=1\n\tcommon\trefCount=2\n\n"
            "chars.sd\trefCount=1\n\tcommon\trefCount=2\n\ncommon\trefCount=2\n\n");

  // Twice acquired, twice released: one timer; a new acquire within the release time keeps it.
  ASSERT_TRUE(manager_->AcquireAsync("arena"));
  // The count goes 2 to 1 here, which starts no timer; the next release takes it to 0 and does.
  EXPECT_TRUE(manager_->Release("arena"));
  EXPECT_FALSE(arena->HasReleaseTimer());
  EXPECT_TRUE(manager_->Release("arena"));
  EXPECT_TRUE(arena->HasReleaseTimer());
  Seconds(20);
  ASSERT_TRUE(manager_->AcquireAsync("arena"));
  EXPECT_FALSE(arena->HasReleaseTimer());
  // 40 seconds have passed since the count first reached 0, so a timer that the acquire had not
  // cancelled would have unloaded the bundle by now.
  Seconds(20);
  EXPECT_TRUE(Loaded("arena"));
  EXPECT_TRUE(manager_->Release("arena"));
  // Still loaded after 29 seconds and gone after 31: the countdown started afresh at this last
  // release.
  Seconds(29);
  EXPECT_TRUE(Loaded("arena"));
  Seconds(2);
  EXPECT_FALSE(Loaded("arena"));
  EXPECT_EQ(manager_->Find("arena"), nullptr);
  EXPECT_FALSE(manager_->Release("arena"));
  // Dependencies keep their references by default.
  EXPECT_TRUE(Loaded("chars.sd"));
  // The reference arena took is still counted although arena has left.
  EXPECT_EQ(Refs("chars.sd"), 1);
  EXPECT_EQ(Refs("common"), 2);
}

TEST_F(AssetBundleManagerThreads, ReleasingDependenciesWithTheBundle) {
  AssetBundleItem::ReleaseDependenciesBundle = true;
  AddBundle("common", {});
  AddBundle("hero", {"common"});
  Install();
  ASSERT_TRUE(AcquireReady("hero"));
  manager_->Release("hero");
  Seconds(31);
  EXPECT_FALSE(Loaded("hero"));
  // hero's unload has only now given the reference back, so common's own release time starts here
  // and it needs a second wait.
  EXPECT_EQ(Refs("common"), 0);
  EXPECT_TRUE(Loaded("common"));
  Seconds(31);
  EXPECT_FALSE(Loaded("common"));
  EXPECT_EQ(manager_->Count(), 0);
}

TEST_F(AssetBundleManagerThreads, NoActiveVariantTakesTheFirstAndWarns) {
  AddBundle("chars.hd", {});
  AddBundle("chars.sd", {});
  AddBundle("arena", {"chars.sd"});
  Install();
  // Even an exact request for chars.sd yields chars.hd, since the choice goes by the active
  // variants and not by the name asked for. A name without variants comes back unchanged.
  EXPECT_EQ(manager_->RemapVariant("chars.sd"), "chars.hd");
  EXPECT_EQ(logs_->Count("AssetBundleManager", Kestra::LogSeverity::Warning,
                         "Ambitious asset bundle variant chosen because there was no matching active variant: chars.hd"),
            1);
  EXPECT_EQ(manager_->RemapVariant("common"), "common");
}

TEST_F(AssetBundleManagerThreads, ResidentBundlesStayLoaded) {
  AddBundle("ui/root", {});
  Install();
  manager_->AddResidentPrefix("ui/");
  ASSERT_TRUE(AcquireReady("ui/root"));
  manager_->Release("ui/root");
  manager_->Release("ui/root");
  EXPECT_EQ(Refs("ui/root"), 0) << "never below 0";
  // About twice the release time that unloads an ordinary bundle.
  Seconds(61);
  EXPECT_TRUE(Loaded("ui/root"));
}

TEST_F(AssetBundleManagerThreads, AMissingLaterDependencyGivesBackTheEarlierOnes) {
  AddBundle("common", {});
  // The order matters: common is acquired before lost fails, so there is a reference to give back.
  AddBundle("hero", {"common", "lost"});
  AddBundle("lost", {}, "nowhere");  // recorded, but neither local nor allowed to download
  Install();
  loader_->AuditType = 1;  // so "lost" can not start
  EXPECT_EQ(manager_->AcquireAsync("hero"), nullptr);
  EXPECT_EQ(logs_->Count("AssetBundleManager", Kestra::LogSeverity::Error, "Mssing dependency bundle lost."), 1);
  EXPECT_EQ(manager_->Find("hero"), nullptr);
  EXPECT_EQ(Refs("common"), 0);
  // The started loads end; nobody owns hero's bundle, and common goes after its release time.
  ASSERT_TRUE(RunUntil([&] { return manager_->LoadingCount() == 0; }));
  EXPECT_FALSE(Loaded("hero"));
  EXPECT_TRUE(Loaded("common"));
  Seconds(31);
  EXPECT_FALSE(Loaded("common"));
  EXPECT_EQ(manager_->Count(), 0);
}

TEST_F(AssetBundleManagerThreads, ReleaseWhileLoadingCountsAndUnloadsAfterTheLoad) {
  AddBundle("slow", {}, "server");
  Install();
  server_.SetFault("slow", BundleServer::Fault::Hold);
  auto item = manager_->AcquireAsync("slow");
  ASSERT_TRUE(item);
  EXPECT_TRUE(item->IsLoading());
  EXPECT_TRUE(manager_->Release("slow"));
  // The count is already 0 and stays there; the call still returns true because the item exists.
  EXPECT_TRUE(manager_->Release("slow"));
  EXPECT_EQ(item->RefCount(), 0);
  EXPECT_FALSE(item->HasReleaseTimer()) << "the timer waits for the load";
  // Lets the held download finish; this is the server's Release, not the manager's.
  server_.Release();
  ASSERT_TRUE(RunUntil([&] { return !item->IsLoading(); }));
  EXPECT_TRUE(Loaded("slow"));
  EXPECT_TRUE(item->HasReleaseTimer());
  Seconds(31);
  EXPECT_FALSE(Loaded("slow"));
  EXPECT_EQ(manager_->Count(), 0);
}

TEST_F(AssetBundleManagerThreads, UnloadImmediateWhileLoadingDropsTheBundleWhenItArrives) {
  AddBundle("fx", {}, "server");
  Install();
  server_.SetFault("fx", BundleServer::Fault::Hold);
  auto item = manager_->AcquireAsync("fx");
  ASSERT_TRUE(item);
  // The download is still held, so there is no bundle to unload yet; the one that arrives later
  // must not stay loaded.
  EXPECT_TRUE(manager_->UnloadImmediate("fx"));
  server_.Release();
  ASSERT_TRUE(RunUntil([&] { return manager_->LoadingCount() == 0; }));
  EXPECT_FALSE(Loaded("fx"));
}

TEST_F(AssetBundleManagerThreads, AFailedDependencyFailsTheReadyItem) {
  AddBundle("common", {}, "server");
  AddBundle("hero", {"common"});
  Install();
  server_.SetFault("common", BundleServer::Fault::NotFound);
  auto hero = manager_->AcquireAsync("hero");
  ASSERT_TRUE(hero);
  std::shared_ptr<AssetBundleItem> ready;
  ASSERT_TRUE(RunUntil([&] { return (ready = manager_->GetReadyItem("hero")) != nullptr; }));
  // hero's own file is in the cache and fine; the error is that of common's download.
  EXPECT_EQ(ready->Error(), "404");
  // The failure is reported through a separate item, so callers must read the error from what
  // GetReadyItem returns and not from the item they acquired.
  EXPECT_NE(ready, hero);
}

// A failed download is not served again: once its last reference goes the item leaves, and the retry asks
// the server again (which now serves). The same for a bundle whose dependency failed.
TEST_F(AssetBundleManagerThreads, AFailedBundleLeavesWithItsLastReferenceAndARetryAsksAgain) {
  AddBundle("flaky", {}, "server");
  AddBundle("common", {});
  AddBundle("flakydep", {}, "server");
  AddBundle("top", {"common", "flakydep"});
  Install();
  // The first request gets a 404 and the next is served, so the retry can succeed only by making a
  // new request.
  server_.SetFault("flaky", BundleServer::Fault::NotFoundOnce);
  server_.SetFault("flakydep", BundleServer::Fault::NotFoundOnce);
  for (const std::string name : {"flaky", "top"}) {
    SCOPED_TRACE(name);
    auto first = manager_->AcquireAsync(name);
    ASSERT_TRUE(first);
    std::shared_ptr<AssetBundleItem> ready;
    ASSERT_TRUE(RunUntil([&] { return (ready = manager_->GetReadyItem(name)) != nullptr; }));
    EXPECT_EQ(ready->Error(), "404");
    // Releases through the item itself instead of by name.
    EXPECT_TRUE(manager_->Release(first));
    EXPECT_EQ(manager_->Find(name), nullptr) << "no release time for a failure";
    // Matters in the "top" round, where the failed dependency must leave along with top; in the
    // "flaky" round it was not requested yet.
    EXPECT_EQ(manager_->Find("flakydep"), nullptr);

    auto retry = manager_->AcquireAsync(name);
    ASSERT_TRUE(retry);
    EXPECT_NE(retry, first);
    ASSERT_TRUE(RunUntil([&] { return (ready = manager_->GetReadyItem(name)) != nullptr; }));
    EXPECT_EQ(ready->Error(), "");
    EXPECT_EQ(ready, retry);
    EXPECT_TRUE(ready->Bundle());
  }
  // One failed request and one served for each.
  EXPECT_EQ(server_.Count("flaky"), 2);
  EXPECT_EQ(server_.Count("flakydep"), 2);
  EXPECT_EQ(Refs("common"), 1) << "the failed top gave its reference back, the retry holds one";
}

TEST_F(AssetBundleManagerThreads, AcquireFailuresAndSyncAcquire) {
  AddBundle("common", {});
  AddBundle("hero", {"common", "gone"});
  AddBundle("gone", {}, "nowhere");
  // Renames the record of "gone", so the manifest lists that bundle but the file info does not.
  records_.back().bundleName = "unused";
  manifest_->Add({"evil", "00", 0, {}});
  // Cache files are named by bundle and hash, so this hash would lead the path out of the cache
  // folder.
  records_.push_back({"evil", 10, "../../outside"});
  Install();
  EXPECT_EQ(manager_->AcquireAsync("evil"), nullptr) << "a hash that would leave the cache";
  EXPECT_EQ(manager_->AcquireAsync("nothing"), nullptr);
  EXPECT_EQ(logs_->Count("AssetBundleManager", Kestra::LogSeverity::Error, "The bundle nothing is not record in the manifest."), 1);
  // Synchronous: from the cache only; a missing dependency leaves an empty slot.
  auto hero = manager_->AcquireSync("hero");
  ASSERT_TRUE(hero);
  ASSERT_TRUE(hero->Bundle());
  ASSERT_EQ(hero->Dependencies()->size(), 2u);
  // The slot stays, so positions still match the manifest's list; the asynchronous acquire refuses
  // the whole bundle in such a case.
  EXPECT_EQ((*hero->Dependencies())[1], nullptr);
  EXPECT_EQ(manager_->GetReadyItem("hero"), hero);
  // With this set, unloading hero walks its dependencies and has to pass over the empty slot.
  AssetBundleItem::ReleaseDependenciesBundle = true;
  manager_->Release("hero");
  Seconds(31);
  EXPECT_FALSE(Loaded("hero"));
  EXPECT_EQ(Refs("common"), 0);
  EXPECT_EQ(server_.TotalCount(), 0);
}

TEST_F(AssetBundleManagerThreads, BundleInfoSortsCachedDownloadingAndMissing) {
  AddBundle("common", {});
  AddBundle("chars", {"common"}, "server");
  AddBundle("arena", {"chars", "extra"}, "nowhere");
  AddBundle("extra", {}, "server");
  Install();
  server_.SetFault("chars", BundleServer::Fault::Hold);
  // Starts a download without acquiring the bundle, which is enough for it to be sorted as
  // downloading.
  auto update = loader_->Update("chars", manager_->GetMd5("chars"));
  auto info = manager_->GetBundleInfo("arena");
  // common is reached only through chars, so the info covers indirect dependencies too.
  EXPECT_EQ(info.CachedBundles, std::vector<std::string>{"common"});
  EXPECT_EQ(info.DownloadingBundles, std::vector<std::string>{"chars"});
  // Holds the asked bundle itself as well; extra is on the server, but no download of it has
  // started.
  EXPECT_EQ(info.UnCachedBundles, (std::vector<std::string>{"arena", "extra"}));
  EXPECT_FALSE(info.IsCached());
  server_.Release();
  ASSERT_TRUE(Wait(*update));
  EXPECT_TRUE(manager_->GetBundleInfo("chars").IsCached());
}

}  // namespace
