/*
 * Gives bundle tests a complete loader setup and helpers for making bundles and inspecting
 * folders. SetUp builds the parts from the cache store up to the manager, and a frame hook then
 * steps the loader before the manager, so a test moves the main-thread side forward by running
 * frames. Several settings are static and shared by all tests in the process, so they are set
 * before each test, and TearDown restores those for the URL and the stall timeout.
 */
#pragma once
// A loader world for tests: an engine on a stepped clock, the cache store, queue, loader and bundle manager
// stepped at the start of every frame, and a real bundle server on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/AssetBundleManager.h"
#include "assets/BundleCacheStore.h"
#include "assets/BundleDownloadQueue.h"
#include "assets/BundleFileInfoFormat.h"
#include "assets/BundleLoader.h"
#include "engine/core/Md5.h"
#include "assets/StreamingAssets.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "support/BundleServer.h"
#include "support/EngineFixture.h"

namespace kestra_test {

namespace fs = std::filesystem;

// A missing file reads as an empty vector and raises no error.
inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the parent folders and replaces a file that is already there.
inline void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Bundle bytes holding one text asset, so that each name and payload gives its own md5.
inline std::vector<std::uint8_t> MakeBundle(const std::string& name, const std::string& text = "payload") {
  return engine::WriteBundle(name, {{engine::AssetKind::Text, "text", std::vector<std::uint8_t>(text.begin(), text.end())}});
}

inline std::string Md5Of(const std::vector<std::uint8_t>& bytes) { return engine::Md5Hasher::Hex(bytes.data(), bytes.size()); }

// Every file under a folder, relative to it.
inline std::vector<std::string> FilesUnder(const std::string& root) {
  std::vector<std::string> out;
  // With an error code, a missing or unreadable root gives an empty list instead of an exception.
  std::error_code ec;
  if (!fs::exists(root, ec)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root, ec))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).generic_string());
  // Directory order is unspecified; sorting lets tests compare whole listings with ==.
  std::sort(out.begin(), out.end());
  return out;
}

class BundleWorld : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Kestra::StreamingAssets::Reset();
    Kestra::BundleDownloadTask::SetDownloadingURL(server_.Url() + "/");
    Kestra::BundleDownloadTask::SetDefualtUrlVariant("");
    // One second, so that tests with a stalled connection end quickly.
    Kestra::BundleDownloadTask::StallTimeoutSeconds = 1;
    Kestra::AssetBundleItem::UnusedBundleAutoReleaseTime = Kestra::AssetBundleItem::kDefaultUnusedBundleAutoReleaseTime;
    Kestra::AssetBundleItem::ReleaseDependenciesBundle = false;
    cache_ = std::make_unique<Kestra::BundleCacheStore>();
    queue_ = std::make_unique<Kestra::BundleDownloadQueue>();
    // The loader is built on the store and the queue, and the manager on the loader, which fixes
    // this order.
    loader_ = std::make_unique<Kestra::BundleLoader>(*cache_, *queue_);
    manager_ = std::make_unique<Kestra::AssetBundleManager>(*loader_);
    hook_ = eng().AddFrameStartHook([this] {
      // The loader goes first, so that the manager can finish in the same frame what the step has
      // completed.
      loader_->Step();
      manager_->FinishLoads();
    });
  }
  void TearDown() override {
    // The hook uses the loader and the manager through this, so it must go before they are
    // destroyed.
    eng().RemoveFrameStartHook(hook_);
    manager_->UnloadAll();
    engine::AssetBundle::UnloadAllAssetBundles(true);
    // Destroyed in the reverse order of construction, users before what they use.
    manager_.reset();
    loader_.reset();
    queue_.reset();
    cache_.reset();
    Kestra::BundleDownloadTask::SetDownloadingURL("");
    Kestra::BundleDownloadTask::StallTimeoutSeconds = Kestra::BundleDownloadTask::kDefaultStallTimeoutSeconds;
    Kestra::StreamingAssets::Reset();
    EngineTest::TearDown();
  }

  // True means that waiting has ended, not that it went well: a failed load stops waiting too, so
  // callers also check Error().
  bool Wait(engine::CustomYieldInstruction& wait) {
    return RunUntil([&] { return !wait.keepWaiting(); });
  }

  std::string CacheDir() { return cache_->CachePath(); }
  std::string CacheFile(const std::string& rel) { return CacheDir() + "/" + rel; }
  std::string PackageDir() { return dir_->path() + "/package"; }

  // Ships files in the package under "AssetBundle/" with the path map.
  void ShipInPackage(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files) {
    std::string keys, values;
    for (const auto& [name, bytes] : files) {
      WriteAll(PackageDir() + "/AssetBundle/" + name, bytes);
      // Builds a quoted list with commas between entries: files a and b give
      // "AssetBundle/a","AssetBundle/b". Names are not escaped, so they must not contain quotes or
      // backslashes.
      keys += (keys.empty() ? "\"" : ",\"") + std::string("AssetBundle/") + name + "\"";
    }
    // The same list serves as keys and values, so each path maps to itself. A second call
    // overwrites the map, and files shipped earlier are then no longer listed.
    const std::string map = "{\"usePathMap\":false,\"byteOffset\":0,\"_pathMapKeys\":[" + keys + "],\"_pathMapValues\":[" + keys + "]}";
    WriteAll(PackageDir() + "/StreamAssetsFile.txt", std::vector<std::uint8_t>(map.begin(), map.end()));
    // Reset comes after the write, so that a map read earlier does not stay in use.
    Kestra::StreamingAssets::Reset();
  }

  // The file info of the given bundles, installed in the manager.
  void InstallFileInfo(const std::vector<Kestra::BundleFileInfo::Data>& records) {
    // Encoding the records first sends them through the decoder as well, as with a real info file.
    const auto bytes = Kestra::BundleFileInfoFormat::Write(records);
    manager_->SetFileInfo(bytes);
  }

  // Declared before the loader parts and so destroyed after them.
  BundleServer server_;
  std::unique_ptr<Kestra::BundleCacheStore> cache_;
  std::unique_ptr<Kestra::BundleDownloadQueue> queue_;
  std::unique_ptr<Kestra::BundleLoader> loader_;
  std::unique_ptr<Kestra::AssetBundleManager> manager_;
  int hook_ = 0;
};

}  // namespace kestra_test
