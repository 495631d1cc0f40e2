/*
 * Checks how the cache store chooses between a bundle in the persistent cache folder and one
 * shipped in the package. Each test puts files in place through the fixture, queries `cache_`,
 * then removes the cached files and queries again to see the package copy take over. Steps within
 * a test depend on each other, because the files one step leaves behind decide what the next one
 * finds.
 */
#include "assets/BundleCacheStore.h"

#include <gtest/gtest.h>

#include "BundleTestFixture.h"

namespace {

namespace fs = std::filesystem;
using kestra_test::MakeBundle;

std::vector<std::uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

class BundleCacheStoreThreads : public kestra_test::BundleWorld {};

TEST_F(BundleCacheStoreThreads, CacheFirstThenPackage) {
  EXPECT_EQ(CacheDir(), dir_->path() + "/persistent/AssetCache");
  kestra_test::WriteAll(CacheFile("scenes/arena-00b2"), MakeBundle("scenes/arena"));
  ShipInPackage({{"scenes/arena-00a1", MakeBundle("scenes/arena")}, {"plain", MakeBundle("plain")}});
  bool inCache = false;
  // The cache holds this bundle under 00b2, so an exact request for 00a1 must pass it over and
  // reach the package.
  EXPECT_EQ(cache_->FindExact("scenes/arena", "00a1", inCache), PackageDir() + "/AssetBundle/scenes/arena-00a1");
  EXPECT_FALSE(inCache);
  EXPECT_EQ(cache_->FindAny("scenes/arena", "00c3", inCache), CacheFile("scenes/arena-00b2"));
  EXPECT_TRUE(inCache);
  EXPECT_EQ(cache_->FindExact("scenes/arena", "00c3", inCache), "");
  EXPECT_TRUE(cache_->IsCached("scenes/arena", "00b2"));
  EXPECT_TRUE(cache_->IsCached("scenes/arena", "00a1")) << "a package copy counts";
  EXPECT_EQ(cache_->FindPlain("plain", inCache), PackageDir() + "/AssetBundle/plain");
  // The last argument lets Open settle for another hash: no copy has 00c3, so true still yields a
  // bundle while false yields null.
  engine::AssetBundle* opened = cache_->Open("scenes/arena", "00c3", true);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->name(), "scenes/arena");
  opened->Unload(false);
  EXPECT_EQ(cache_->Open("scenes/arena", "00c3", false), nullptr);
  cache_->Delete("scenes/arena", "00b2");
  EXPECT_FALSE(cache_->IsCached("scenes/arena", "00b2"));
  EXPECT_EQ(cache_->FindAny("scenes/arena", "00c3", inCache), PackageDir() + "/AssetBundle/scenes/arena-00a1");
  EXPECT_FALSE(inCache);
}

TEST_F(BundleCacheStoreThreads, VersionAndFileInfoFallBackToThePackage) {
  EXPECT_EQ(cache_->LoadVersion(), "");
  EXPECT_TRUE(cache_->LoadFileInfoBytes().empty());
  ShipInPackage({{"version.txt", Text("1F2E")}, {"file_info.txt", Text("packaged info")}});
  EXPECT_EQ(cache_->LoadVersion(), "1F2E");
  EXPECT_EQ(cache_->LoadFileInfoBytes(), Text("packaged info"));
  // The cache folder does not exist yet: saving makes it.
  ASSERT_FALSE(fs::exists(CacheDir()));
  EXPECT_TRUE(cache_->SaveVersion("AB12"));
  EXPECT_EQ(cache_->LoadVersion(), "AB12");
  kestra_test::WriteAll(CacheFile("file_info.txt"), Text("cached info"));
  EXPECT_EQ(cache_->LoadFileInfoBytes(), Text("cached info"));
  // Clear removes the folder itself, so the version falls back from AB12 to the packaged 1F2E.
  cache_->Clear();
  EXPECT_FALSE(fs::exists(CacheDir()));
  EXPECT_EQ(cache_->LoadVersion(), "1F2E");
}

}  // namespace
