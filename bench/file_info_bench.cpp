// Reading a release's "file_info.txt" of 20,000 bundles.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "assets/BundleFileInfo.h"
#include "assets/BundleFileInfoFormat.h"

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

}  // namespace

BENCHMARK_MAIN();
