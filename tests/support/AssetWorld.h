/*
 * Builds real bundles for each test, so that the asset manager can load them from the package or
 * download them over HTTP. SetUp has to build before it fills the server, which answers from
 * copies in memory. A test then calls Boot and waits on operations through Wait, which runs engine
 * frames. The manager's settings are static, so TearDown puts them back.
 */
#pragma once
// The whole asset road for tests: the content folder tests/data/assetmgr built with the bundle builder into
// the package (streaming assets) and a server folder served by a real bundle server on loopback, and the
// asset manager fresh for each test.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "assets/AssetManager.h"
#include "assets/BundleDownloadTask.h"
#include "assets/BundleFileInfoFormat.h"
#include "assets/StreamingAssets.h"
#include "core/Scheduler.h"
#include "engine/assets/BundleBuilder.h"
#include "support/BundleServer.h"
#include "support/EngineFixture.h"

namespace kestra_test {

// The builder calls this to encode its file info. Sizes are narrowed to signed 32 bits, so a
// bundle has to stay below 2 GiB.
inline std::vector<uint8_t> EncodeBuiltFileInfo(const std::vector<engine::BuiltBundle>& bundles) {
  std::vector<Kestra::BundleFileInfo::Data> records;
  for (auto& b : bundles) records.push_back({b.name, static_cast<int32_t>(b.size), b.md5});
  return Kestra::BundleFileInfoFormat::Write(records);
}

class AssetWorld : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Debug::SetConsoleOutput(false);
    Kestra::AssetManager::Reset();
    engine::BundleBuildOptions o;
    o.buildFile = std::string(KESTRA_TEST_DATA) + "/assetmgr/build.json";
    o.outputDir = *dir_ / "out";
    // The same folder that EngineTest gave the engine as its streaming assets path, so what is
    // built here is the package.
    o.packageDir = dir_->path() + "/package";
    o.serverDir = *dir_ / "server";
    o.fileInfo = EncodeBuiltFileInfo;
    built_ = engine::BuildBundles(o);
    for (auto& e : built_.errors) ADD_FAILURE() << "build error: " << e;
    // A failed build ends SetUp here; gtest then skips the test body but still runs TearDown.
    ASSERT_TRUE(built_.ok);
    Kestra::StreamingAssets::Reset();
    namespace fs = std::filesystem;
    const fs::path server = *dir_ / "server";
    for (auto& e : fs::recursive_directory_iterator(server)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      server_.Put(fs::relative(e.path(), server).generic_string(),
                  std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    Kestra::AssetManager::SetDownloadingURL(server_.Url() + "/");
    Kestra::AssetManager::SetDefualtUrlVariant("");
    Kestra::BundleDownloadTask::StallTimeoutSeconds = 2;
  }

  void TearDown() override {
    // Held requests are let go first; otherwise one could stay in the server for up to 20 seconds.
    server_.Release();
    Kestra::AssetManager::Reset();
    Kestra::AssetManager::SetDownloadingURL("");
    Kestra::BundleDownloadTask::StallTimeoutSeconds = Kestra::BundleDownloadTask::kDefaultStallTimeoutSeconds;
    Kestra::StreamingAssets::Reset();
    EngineTest::TearDown();
  }

  // False for a null operation or when RunUntil's limit ran out. True says only that the operation
  // ended, so its error has to be checked apart.
  template <class W>
  bool Wait(const std::shared_ptr<W>& wait) {
    return wait && RunUntil([&] { return !wait->keepWaiting(); });
  }

  // The boot's order: dispose, the packaged manifest, the packaged file info.
  void Boot() {
    // A failed ASSERT leaves Boot but not the test that called it.
    auto disposed = Kestra::AssetManager::Dispose();
    ASSERT_TRUE(Wait(disposed));
    auto manifest = Kestra::AssetManager::LoadLocalManifest("AssetBundle");
    ASSERT_TRUE(manifest);
    ASSERT_TRUE(Wait(manifest));
    ASSERT_EQ(manifest->Error(), "");
    ASSERT_TRUE(Kestra::AssetManager::HasManifest());
    Kestra::AssetManager::LoadLocalBundleFileInfo();
  }

  const engine::BuiltBundle* Built(const std::string& name) const {
    for (auto& b : built_.bundles)
      if (b.name == name) return &b;
    return nullptr;
  }

  BundleServer server_;
  engine::BundleBuildResult built_;
};

}  // namespace kestra_test
