// Downloading one 50 MB bundle from a loopback server into the cache, next to the curl program fetching the
// same file from the same server in the same run. Reported: our time (the benchmark's time), curl's time
// and their ratio.
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "assets/BundleCacheStore.h"
#include "assets/BundleDownloadQueue.h"
#include "assets/BundleFileInfo.h"
#include "assets/BundleLoader.h"
#include "engine/core/Md5.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/web/HttpListen.h"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kBundleBytes = 50u << 20;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_BundleDownloadAgainstCurl(benchmark::State& state) {
  std::string body(kBundleBytes, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 2654435761u) >> 13);
  const std::string md5 = engine::Md5Hasher::Hex(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());

  httplib::Server server;
  server.set_keep_alive_max_count(1);
  server.Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body.data(), body.size(), "application/octet-stream");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serverThread = engine::ListenInBackground(server);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  const fs::path root = fs::temp_directory_path() / ("kestra-download-bench-" + std::to_string(::getpid()));
  fs::create_directories(root / "persistent");
  fs::create_directories(root / "package");
  engine::Debug::SetConsoleOutput(false);
  engine::EngineOptions options;
  options.app.persistentDataPath = (root / "persistent").string();
  options.app.streamingAssetsPath = (root / "package").string();
  options.app.dataPath = options.app.streamingAssetsPath;
  options.app.temporaryCachePath = (root / "tmp").string();
  auto engine = std::make_unique<engine::Engine>(options);

  Kestra::BundleCacheStore cache;
  Kestra::BundleDownloadQueue queue;
  Kestra::BundleLoader loader(cache, queue);
  auto info = Kestra::BundleFileInfo::FromRecords({{"big", static_cast<std::int32_t>(body.size()), md5}});
  loader.SetFileInfoSource([&] { return info.get(); });
  const int hook = engine->AddFrameStartHook([&] { loader.Step(); });
  Kestra::BundleDownloadTask::SetDownloadingURL(base);
  const std::string curlOut = (root / "curl.bin").string();
  const std::string curlCommand = "curl -s -f -o '" + curlOut + "' '" + base + "/big?v=" + md5 + "'";

  double curlTotal = 0, oursTotal = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(curlCommand.c_str()) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
    curlTotal += Seconds(start);
    fs::remove(curlOut);

    start = std::chrono::steady_clock::now();
    auto wait = loader.Update("big", md5);
    while (wait->keepWaiting()) engine->Step();
    const double ours = Seconds(start);
    if (!wait->Error().empty()) {
      state.SkipWithError(wait->Error().c_str());
      break;
    }
    oursTotal += ours;
    state.SetIterationTime(ours);
    cache.Delete("big", md5);
  }
  const double n = static_cast<double>(state.iterations());
  if (n > 0) {
    state.counters["curl_ms"] = curlTotal / n * 1000;
    state.counters["ours_ms"] = oursTotal / n * 1000;
    state.counters["ratio"] = oursTotal / curlTotal;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));

  engine->RemoveFrameStartHook(hook);
  Kestra::BundleDownloadTask::SetDownloadingURL("");
  engine.reset();
  server.stop();
  serverThread.join();
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_BundleDownloadAgainstCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
