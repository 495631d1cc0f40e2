// Reading a release's "file_info.txt" of 20,000 bundles, and a whole release's manifest and file info at
// 1,000, 10,000 and 100,000 bundles with every bundle's info and dependencies looked up: the cost per
// bundle should not grow with the release.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "assets/AssetBundleManager.h"
#include "assets/BundleCacheStore.h"
#include "assets/BundleDownloadQueue.h"
#include "assets/BundleFileInfo.h"
#include "assets/BundleFileInfoFormat.h"
#include "assets/BundleLoader.h"
#include "engine/assets/Assets.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "BenchEngine.h"

namespace {

constexpr int kRecords = 20000;

std::vector<std::uint8_t> MakeFile() {
  std::vector<Kestra::BundleFileInfo::Data> records;
  records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    char md5[33];
    std::snprintf(md5, sizeof md5, "%08x%08x%08x%08x", i * 2654435761u, i ^ 0x5bd1e995, i * 40503u, ~i);
    records.push_back({"ui/atlas/panel_" + std::to_string(i) + ".bundle", 1000 + i * 37, md5});
  }
  return Kestra::BundleFileInfoFormat::Write(records);
}

void BM_ReadRecords(benchmark::State& state) {
  const auto bytes = MakeFile();
  std::vector<Kestra::BundleFileInfo::Data> out;
  std::string error;
  for (auto _ : state) {
    if (!Kestra::BundleFileInfoFormat::Read(bytes, out, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond);

// Reading and indexing by bundle name, as the bundle manager does.
void BM_LoadFileInfo(benchmark::State& state) {
  const auto bytes = MakeFile();
  for (auto _ : state) {
    auto info = Kestra::BundleFileInfo::FromBytes(bytes);
    if (!info) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(info.get());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_LoadFileInfo)->Unit(benchmark::kMillisecond);

void BM_WriteRecords(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MakeFile());
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_WriteRecords)->Unit(benchmark::kMillisecond);

// A release of n bundles: one in ten is a texture bundle in two variants ("tex_i.hd", "tex_i.sd"); every
// other bundle depends on two of the 16 shared bundles and on the texture bundle next to it.
struct Release {
  std::string manifestJson;
  std::vector<std::uint8_t> fileInfo;
  std::vector<std::string> names;  // what the game asks for: the bundles without variant
};

Release MakeRelease(int n) {
  engine::AssetBundleManifest manifest;
  std::vector<Kestra::BundleFileInfo::Data> records;
  Release release;
  auto add = [&](const std::string& name, std::vector<std::string> deps) {
    char md5[33];
    const auto i = static_cast<unsigned>(records.size());
    std::snprintf(md5, sizeof md5, "%08x%08x%08x%08x", i * 2654435761u, i ^ 0x5bd1e995u, i * 40503u, ~i);
    manifest.Add({name, md5, i, std::move(deps)});
    records.push_back({name, static_cast<std::int32_t>(1000 + i), md5});
  };
  constexpr int kShared = 16;
  for (int i = 0; i < kShared; ++i) add("shared/" + std::to_string(i), {});
  while (static_cast<int>(records.size()) < n) {
    const int i = static_cast<int>(records.size());
    if (i % 10 == 0) {
      add("tex_" + std::to_string(i) + ".hd", {});
      add("tex_" + std::to_string(i) + ".sd", {});
      continue;
    }
    const std::string tex = "tex_" + std::to_string(i / 10 * 10) + ".sd";
    const std::string name = "ui/panel_" + std::to_string(i);
    add(name, {"shared/" + std::to_string(i % kShared), "shared/" + std::to_string((i * 7) % kShared), tex});
    release.names.push_back(name);
  }
  release.manifestJson = manifest.Write();
  release.fileInfo = Kestra::BundleFileInfoFormat::Write(records);
  return release;
}

// The loader, cache store and manager on an engine over a temporary folder with an empty cache.
class ManagerWorld {
 public:
  ManagerWorld() : engine_("manifest-bench") {
    cache_ = std::make_unique<Kestra::BundleCacheStore>();
    loader_ = std::make_unique<Kestra::BundleLoader>(*cache_, queue_);
    manager_ = std::make_unique<Kestra::AssetBundleManager>(*loader_);
    manager_->ActiveVariants = {"hd"};
  }
  ~ManagerWorld() {
    manager_.reset();
    loader_.reset();
    cache_.reset();
  }
  Kestra::AssetBundleManager& manager() { return *manager_; }

 private:
  kestra_bench::BenchEngine engine_;
  std::unique_ptr<Kestra::BundleCacheStore> cache_;
  Kestra::BundleDownloadQueue queue_;
  std::unique_ptr<Kestra::BundleLoader> loader_;
  std::unique_ptr<Kestra::AssetBundleManager> manager_;
};

// Reading the manifest and the file info, installing both, and asking every bundle's info (which walks its
// dependencies, each remapped to the active variant). Reported: seconds per bundle of the release.
void BM_ReleaseOfBundles(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Release release = MakeRelease(n);
  ManagerWorld world;
  Kestra::AssetBundleManager& manager = world.manager();
  std::size_t found = 0;
  for (auto _ : state) {
    auto manifest = std::make_unique<engine::AssetBundleManifest>();
    std::string error;
    if (!manifest->Read(release.manifestJson, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    std::string infoError;
    if (!manager.SetFileInfo(release.fileInfo, &infoError)) {
      state.SkipWithError(infoError.c_str());
      break;
    }
    manager.SetManifest(manifest.get());
    for (const std::string& name : release.names) {
      const Kestra::AssetBundleInfo info = manager.GetBundleInfo(name);
      found += info.UnCachedBundles.size();
    }
    manager.SetManifest(nullptr);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["per_bundle"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReleaseOfBundles)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The file info alone at the same sizes: records read and indexed per second.
void BM_FileInfoOfBundles(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Release release = MakeRelease(n);
  for (auto _ : state) {
    auto info = Kestra::BundleFileInfo::FromBytes(release.fileInfo);
    if (!info) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(info.get());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FileInfoOfBundles)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
