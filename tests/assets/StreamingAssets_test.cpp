/*
 * Checks how packaged files are found and read through a JSON path map with a byte offset, and how
 * expansion file names, sizes and hashes follow a configuration in the same package. Tests fill
 * the streaming assets folder, either with a real bundle build or with small files written by
 * hand, and then ask the static classes. Those classes keep what they have read, so a test that
 * changes the map or the configuration must call Reset before it asks again. The fixture also
 * resets them before and after every test, which keeps one package from showing through in the
 * next.
 */
#include "assets/StreamingAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "assets/AssetBundleManifestExtension.h"
#include "assets/BundleFileInfo.h"
#include "assets/BundleFileInfoFormat.h"
#include "assets/ObbController.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/Application.h"
#include "engine/platform/PackageReader.h"
#include "support/BundleContent.h"
#include "support/EngineFixture.h"

namespace {

using Kestra::StreamingAssets;
using Velk::ObbConfigs;
using Velk::ObbController;

// Handed to the bundle build as a callback. Sizes are narrowed to 32 signed bits, so a bundle here
// has to stay below 2 GiB for its size to survive the round trip checked later.
std::vector<uint8_t> EncodeFileInfo(const std::vector<engine::BuiltBundle>& bundles) {
  std::vector<Kestra::BundleFileInfo::Data> records;
  for (auto& b : bundles) records.push_back({b.name, static_cast<int32_t>(b.size), b.md5});
  return Kestra::BundleFileInfoFormat::Write(records);
}

// A file that cannot be opened gives an empty vector, because the stream iterator is then at its
// end from the start.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class StreamingAssetsTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Reset();
    // Kept as a copy because one test empties the option itself and puts it back from here.
    package_ = engine::Application::streamingAssetsPath();
  }
  void TearDown() override {
    Reset();
    // Tests leave the bundles they open loaded, such as the one opened from its physical path, so
    // they are unloaded here.
    engine::AssetBundle::UnloadAllAssetBundles(true);
    EngineTest::TearDown();
  }
  // Also takes away a package reader that a test has installed, so a test with its own reader must
  // not call this between installing it and reading.
  static void Reset() {
    StreamingAssets::Reset();
    ObbConfigs::Reset();
    engine::PackageReader::SetCurrent(nullptr);
  }
  // Replaces a file that is already there. The stream is a temporary, so the text is flushed and
  // closed before the next statement reads it.
  void Put(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(package_ + "/" + rel).parent_path());
    std::ofstream(package_ + "/" + rel, std::ios::binary) << text;
  }
  // Each bundle ends up in up to three places: plain in "out", behind the offset in the package,
  // and under its plain name in "server". The copy in "out" is what a read through the package is
  // compared with.
  engine::BundleBuildResult BuildPackage() {
    return kestra_test::BuildTestBundles(*dir_ / "out", package_, *dir_ / "server", EncodeFileInfo);
  }
  // The logical path of a packaged bundle: its version under "AssetBundle/".
  static std::string Packaged(const engine::BundleBuildResult& built, const std::string& name) {
    // With the name "common" and the hash "abc" this gives "AssetBundle/common-abc". A name that
    // was not built gives an empty string.
    for (auto& b : built.bundles)
      if (b.name == name) return "AssetBundle/" + name + "-" + b.md5;
    return "";
  }
  std::string package_;
};

TEST_F(StreamingAssetsTest, PackagedFilesReadThroughThePathMapAtTheByteOffset) {
  auto built = BuildPackage();
  EXPECT_EQ(StreamingAssets::FileByteOffset(), 16);
  const std::string common = Packaged(built, "common"), arena = Packaged(built, "scenes/arena");
  EXPECT_TRUE(StreamingAssets::Existed(common));
  EXPECT_FALSE(StreamingAssets::Existed("AssetBundle/common")) << "packaged under its version";
  std::string back = arena;
  std::replace(back.begin(), back.end(), '/', '\\');
  EXPECT_TRUE(StreamingAssets::Existed(back)) << "back slashes are found under forward ones";
  EXPECT_FALSE(StreamingAssets::Existed(Packaged(built, "chars.hd"))) << "not shipped in the package";
  EXPECT_TRUE(StreamingAssets::Existed("AssetBundle/AssetBundle")) << "the manifest bundle has no hash";

  // "AssetBundle/" is 12 characters long, so the substring is the versioned name alone and the
  // path is put together again with a back slash.
  auto bytes = StreamingAssets::ReadAllBytes("AssetBundle\\" + common.substr(12));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, ReadAll(*dir_ / "out/common"));
  // A PNG file starts with one byte outside ASCII followed by the letters "PNG", hence the
  // substring from index 1.
  EXPECT_EQ(StreamingAssets::ReadAllText("KestraDeploy/agent/logo.png").substr(1, 3), "PNG");

  std::string physic = StreamingAssets::GetPhysicPath(common);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(physic.rfind(package_ + "/s/", 0), 0u) << physic;
  // The physical file still has the 16 leading bytes that ReadAllBytes leaves out, so whoever
  // opens it directly has to pass the offset.
  engine::AssetBundle* b = engine::AssetBundle::LoadFromFile(physic, 0, StreamingAssets::FileByteOffset());
  ASSERT_NE(b, nullptr) << "a packaged bundle opens at the map's offset";
  EXPECT_NE(b->LoadAsset<engine::Texture2D>("logo"), nullptr);

  EXPECT_EQ(StreamingAssets::GetPhysicPath("AssetBundle/missing"), "");
  EXPECT_FALSE(StreamingAssets::ReadAllBytes("AssetBundle/missing"));
  EXPECT_EQ(StreamingAssets::ReadAllText("AssetBundle/missing"), "");
  // The answer is the full logical path with forward slashes, even when the prefix was given with
  // a back slash.
  EXPECT_EQ(StreamingAssets::FindFileStartWith("AssetBundle\\scenes/"), arena);
  // The manifest bundle matches this prefix too, so the answer depends on the order of the map's
  // entries.
  EXPECT_EQ(StreamingAssets::FindFileStartWith("AssetBundle/"), common) << "the first in map order";
  EXPECT_EQ(StreamingAssets::FindFileStartWith("nothing"), "");

  // The packaged file info is the MS-NRBF records of the build, and the server folder has every bundle.
  auto fi = StreamingAssets::ReadAllBytes("AssetBundle/file_info.txt");
  ASSERT_TRUE(fi);
  std::string error;
  auto info = Kestra::BundleFileInfo::FromBytes(*fi, &error);
  ASSERT_TRUE(info) << error;
  // The records use the plain bundle name as key, while the package stores the same bundle under
  // its versioned name.
  for (auto& bb : built.bundles) {
    EXPECT_EQ(info->GetMd5(bb.name), bb.md5);
    EXPECT_EQ(info->GetSize(bb.name), static_cast<int32_t>(bb.size));
    EXPECT_TRUE(std::filesystem::exists(*dir_ / ("server/" + bb.name))) << bb.name;
  }
  EXPECT_EQ(ReadAll(*dir_ / "server/file_info.txt"), *fi);
  EXPECT_TRUE(std::filesystem::exists(*dir_ / "server/AssetBundle"));
}

TEST_F(StreamingAssetsTest, ShortReadsStillGiveTheWholeFile) {
  const std::string common = Packaged(BuildPackage(), "common");
  // The device hands out a packaged file in pieces; one read gets only the first of them.
  auto reader = std::make_shared<engine::PackageReader>(package_, 7);
  engine::PackageReader::SetCurrent(reader);
  // The reader opens paths relative to the package, so the folder and the slash after it are cut
  // off.
  std::string stored = StreamingAssets::GetPhysicPath(common).substr(package_.size() + 1);
  auto stream = reader->open(stored);
  ASSERT_TRUE(stream);
  std::vector<uint8_t> buf(static_cast<size_t>(stream->available()));
  // Proves that the limit is in force: the stream announces the full length but one read gives 7
  // bytes. Without this the check below could pass with no repeated read at all.
  EXPECT_EQ(stream->read(buf.data(), static_cast<int>(buf.size())), 7);

  auto bytes = StreamingAssets::ReadAllBytes(common);
  ASSERT_TRUE(bytes);
  // One read would not even get past the 16 bytes of the offset, so equal content means the pieces
  // were joined.
  EXPECT_EQ(*bytes, ReadAll(*dir_ / "out/common"));
  EXPECT_EQ(log_->ErrorCount(), 0);
}

// A packaged file is all its bytes or nothing: one shorter than the map's offset, or one whose stream
// ends before the length it gave, is a logged failure rather than a shorter file.
TEST_F(StreamingAssetsTest, AFileThatEndsEarlyIsAFailure) {
  // With usePathMap off the names below are read as given, but the offset still applies to them.
  Put("StreamAssetsFile.txt", R"({"usePathMap": false, "byteOffset": 16})");
  Put("short.bin", "only ten b");
  // 16 dots fill the offset exactly, so the 23 byte file reads as the 7 bytes of "content".
  Put("whole.bin", std::string(16, '.') + "content");
  Reset();
  EXPECT_EQ(StreamingAssets::ReadAllText("whole.bin"), "content");
  EXPECT_EQ(log_->ErrorCount(), 0);
  // ReadAllBytes tells a failure apart from an empty file; ReadAllText gives an empty string for
  // both.
  EXPECT_EQ(StreamingAssets::ReadAllBytes("short.bin"), std::nullopt);
  EXPECT_TRUE(log_->Contains("StreamingAssets: short.bin is 10 bytes, shorter than its offset 16"));
  EXPECT_EQ(StreamingAssets::ReadAllText("short.bin"), "");

  // A sysfs file tells a length of a page and hands out far fewer bytes.
  const char* sysfs = "/sys/kernel/mm/transparent_hugepage/enabled";
  std::error_code ec;
  // With an error code the call does not throw: a missing file gives the largest value, which is
  // not 4096 either. The skip leaves the test here, after the checks above have run.
  if (std::filesystem::file_size(sysfs, ec) != 4096) GTEST_SKIP() << "no sysfs file of a page's length";
  // An offset of 0 rules out the "shorter than its offset" failure, so only the early end of the
  // stream can make the read fail.
  Put("StreamAssetsFile.txt", R"({"usePathMap": false, "byteOffset": 0})");
  std::filesystem::create_symlink(sysfs, package_ + "/sysfs.txt");
  Reset();
  log_->Clear();
  EXPECT_EQ(StreamingAssets::ReadAllBytes("sysfs.txt"), std::nullopt);
  EXPECT_TRUE(log_->Contains("StreamingAssets: sysfs.txt ended after ")) << "a shorter file is no success";
}

TEST_F(StreamingAssetsTest, MapFileVariants) {
  struct Case {
    const char* name;
    const char* map;  // nullptr: no map file
    bool loggedError;
  };
  // All four cases end in the same state, offset 0 and an empty map. They differ only in the log:
  // an absent or empty file is accepted silently, one that does not parse or has a wrong type is
  // an error.
  const std::vector<Case> cases = {
      {"no map file", nullptr, false},
      {"empty map file", "", false},
      {"not JSON", "{usePathMap", true},
      {"wrong type", R"({"byteOffset": "three"})", true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The map of the previous case would otherwise still be there for a case that writes none.
    std::filesystem::remove(package_ + "/StreamAssetsFile.txt");
    if (c.map) Put("StreamAssetsFile.txt", c.map);
    Put("plain.txt", "hello");
    Reset();
    log_->Clear();
    EXPECT_EQ(StreamingAssets::FileByteOffset(), 0);
    EXPECT_FALSE(StreamingAssets::Existed("plain.txt")) << "an empty map lists nothing";
    EXPECT_EQ(StreamingAssets::ReadAllText("plain.txt"), "hello") << "without the map, paths are read as given";
    EXPECT_EQ(StreamingAssets::GetPhysicPath("plain.txt"), package_ + "/plain.txt");
    EXPECT_EQ(log_->ErrorCount() > 0, c.loggedError);
  }

  // Lists of unequal length pair up to the shorter one; without usePathMap the stored paths are not used.
  Put("StreamAssetsFile.txt",
      R"({"usePathMap": false, "byteOffset": 2, "_pathMapKeys": ["a.txt", "b.txt", "c.txt"], "_pathMapValues": ["x", "y"]})");
  Put("a.txt", "..abc\xC3\xA9");
  Reset();
  EXPECT_TRUE(StreamingAssets::Existed("a.txt"));
  // No b.txt was ever written: Existed answers from the map's keys and does not look at the disk.
  EXPECT_TRUE(StreamingAssets::Existed("b.txt"));
  EXPECT_FALSE(StreamingAssets::Existed("c.txt"));
  EXPECT_EQ(StreamingAssets::ReadAllText("a.txt"), "abc??") << "ASCII: other bytes read as '?'";
  EXPECT_EQ(StreamingAssets::GetPhysicPath("a.txt"), package_ + "/a.txt");
}

TEST_F(StreamingAssetsTest, WithoutAnAssetManagerNothingIsFound) {
  Put("plain.txt", "hello");
  // Has to happen before the first question to StreamingAssets, while nothing has been read since
  // the Reset in SetUp.
  engine::Application::opts().streamingAssetsPath = "";
  EXPECT_FALSE(StreamingAssets::Existed("plain.txt"));
  EXPECT_FALSE(StreamingAssets::ReadAllBytes("plain.txt"));
  EXPECT_EQ(StreamingAssets::FileByteOffset(), 0);
  // Three calls came before this, so the failed start is remembered and not tried again on each
  // call.
  EXPECT_EQ(log_->Count("Can not get assetManager."), 1) << "logged once, at start-up";
  engine::Application::opts().streamingAssetsPath = package_;
}

TEST_F(StreamingAssetsTest, PackagePathsDoNotLeaveThePackage) {
  std::ofstream(*dir_ / "secret.txt") << "outside";
  // A path can point outside in two ways: as a stored value in the map, tried here, and as the
  // path given by the caller, tried below once the map file is gone. Both must read nothing.
  Put("StreamAssetsFile.txt", R"({"usePathMap": true, "_pathMapKeys": ["s"], "_pathMapValues": ["../secret.txt"]})");
  EXPECT_FALSE(StreamingAssets::ReadAllBytes("s"));
  Reset();
  std::filesystem::remove(package_ + "/StreamAssetsFile.txt");
  EXPECT_FALSE(StreamingAssets::ReadAllBytes("../secret.txt"));
}

TEST_F(StreamingAssetsTest, ExpansionFilesWithAndWithoutTheirConfiguration) {
  engine::Application::opts().identifier = "com.kestra.velk";
  engine::Application::opts().externalStorageDirectory = *dir_ / "sdcard";
  ObbController::SetDownloadUrl("http://files.example/obb");
  using T = ObbController::FileType;
  // No "ObbConfig.txt": every size is 0 and the name carries version code 0.
  EXPECT_EQ(ObbController::GetFileName(T::Main), "main.0.com.kestra.velk.obb");
  EXPECT_EQ(ObbController::GetStorageLocation(T::Patch),
            *dir_ / "sdcard/Android/obb/com.kestra.velk/patch.0.com.kestra.velk.obb");
  EXPECT_EQ(ObbController::GetFileSize(T::Main), 0);
  EXPECT_EQ(ObbController::GetInstallSize(T::Patch), 0);
  EXPECT_EQ(ObbController::GetFileMd5(T::Main), "");

  Put("StreamAssetsFile.txt", R"({"_pathMapKeys": ["ObbConfig.txt"], "_pathMapValues": ["ObbConfig.txt"]})");
  // All the values differ, so a getter that mixes up main and patch, or file size and install
  // size, is noticed.
  Put("ObbConfig.txt", R"({"versionCode": 42, "mainMd5": "m5", "mainObbSize": 100, "mainInstallSize": 150,
                          "patchMd5": "p5", "patchObbSize": 7, "patchInstallSize": 9})");
  // The questions above were answered without a configuration, and that answer is kept until this
  // call.
  Reset();
  EXPECT_EQ(ObbConfigs::Get().VersionCode(), 42);
  EXPECT_EQ(ObbController::GetFileName(T::Patch), "patch.42.com.kestra.velk.obb");
  EXPECT_EQ(ObbController::GetFileSize(T::Main), 100);
  EXPECT_EQ(ObbController::GetInstallSize(T::Main), 150);
  EXPECT_EQ(ObbController::GetFileMd5(T::Main), "m5");
  EXPECT_EQ(ObbController::GetFileSize(T::Patch), 7);
  EXPECT_EQ(ObbController::GetInstallSize(T::Patch), 9);
  EXPECT_EQ(ObbController::GetFileMd5(T::Patch), "p5");
  // The address was set before the Reset and is still there: it is no part of the configuration,
  // and both file types share it.
  EXPECT_EQ(ObbController::GetDownloadUrl(T::Main), "http://files.example/obb");
  EXPECT_EQ(ObbController::GetDownloadUrl(T::Patch), "http://files.example/obb");
  ObbController::SetDownloadUrl("http://mirror.example/files");
  EXPECT_EQ(ObbController::GetDownloadUrl(T::Main), "http://mirror.example/files") << "the address set last";

  Put("ObbConfig.txt", R"({"versionCode": "not a number"})");
  Reset();
  log_->Clear();
  EXPECT_EQ(ObbConfigs::Get().VersionCode(), 0);
  EXPECT_EQ(log_->ErrorCount(), 1);
  // Reset leaves the address alone, so it is cleared by hand for the tests that follow.
  ObbController::SetDownloadUrl("");
}

}  // namespace
