// Bundle downloads as the game runs them: frames paced at 60 per second, the loader stepped at the start of
// each frame, next to libcurl fetching the same files from the same loopback server in the same run.
//   BM_BundleDownloadAgainstCurl: one 50 MB bundle into the cache; baseline: libcurl's own transfer time
//     (CURLINFO_TOTAL_TIME) writing the body to a file. Target: ratio <= 1.5.
//   BM_SmallBundlesAtFrameRate: 1,000 small bundles updated at once; reports the frames they took.
//   BM_LoaderTickWithQueuedTasks: the loader's per-frame step with 0 and with 100,000 tasks waiting in the
//     queue (no worker free): it should cost the same.
#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "assets/BundleCacheStore.h"
#include "assets/BundleDownloadQueue.h"
#include "assets/BundleFileInfo.h"
#include "assets/BundleLoader.h"
#include "assets/WaitUpdateAssetBundle.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Md5.h"
#include "engine/web/HttpListen.h"
#include "BenchEngine.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// 50u << 20 is 52,428,800 bytes, which fits the int32 size field that the file record carries.
constexpr std::size_t kBundleBytes = 50u << 20;
constexpr int kSmallBundles = 1000;
constexpr std::size_t kSmallBundleBytes = 4u << 10;
// Integer division drops the fraction, so a frame is 16,666,666 ns.
constexpr auto kFrame = std::chrono::nanoseconds(1'000'000'000 / 60);

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Fills n bytes that depend only on position and seed, so each run serves the same content and the
// same MD5. Each byte is bits 13 to 20 of the product: with seed 0, byte 0 is 0 and byte 1 is 187.
// The seed only shifts the sequence, so byte 0 under seed 1 is also 187.
std::string Body(std::size_t n, unsigned seed) {
  std::string body(n, '\0');
  for (std::size_t i = 0; i < n; ++i) body[i] = static_cast<char>(((i + seed) * 2654435761u) >> 13);
  return body;
}

std::string Md5(const std::string& s) {
  return engine::Md5Hasher::Hex(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// The loopback server, an engine on the real clock, and the loader stepped at the start of every frame.
class World {
 public:
  World() : engine_("download-bench") {
    // One request per connection, so both clients pay for a new connection on each file and
    // neither gains from reuse.
    server_.set_keep_alive_max_count(1);
    // The pattern is matched against the path without its query, so "/small/7?v=..." looks up
    // "small/7" and the hash after "?v=" plays no part in finding the file.
    server_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      auto it = files_.find(req.matches[1]);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second.data(), it->second.size(), "application/octet-stream");
    });
    // Binding already fixes the port, so Url() is valid from here on, although nothing is answered
    // until Listen() runs.
    port_ = server_.bind_to_any_port("127.0.0.1");
    cache_ = std::make_unique<Kestra::BundleCacheStore>();
    queue_ = std::make_unique<Kestra::BundleDownloadQueue>();
    loader_ = std::make_unique<Kestra::BundleLoader>(*cache_, *queue_);
    // The lambda reads info_ at each call, so SetFileInfo() may come after construction; until
    // then the loader gets null.
    loader_->SetFileInfoSource([this] { return info_.get(); });
    hook_ = engine_->AddFrameStartHook([this] { loader_->Step(); });
    Kestra::BundleDownloadTask::SetDownloadingURL(Url());
  }
  // The order matters: the hook calls loader_, so it goes first, and the loader was built on
  // references to the cache and the queue, so it goes before them. The URL is static state shared
  // beyond this World and is cleared too. The joinable test covers a World that never listened.
  ~World() {
    engine_->RemoveFrameStartHook(hook_);
    Kestra::BundleDownloadTask::SetDownloadingURL("");
    loader_.reset();
    queue_.reset();
    cache_.reset();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  // Files are added before the server starts, so its threads only read them.
  void Put(const std::string& name, std::string body) { files_[name] = std::move(body); }
  void Listen() { thread_ = engine::ListenInBackground(server_); }
  void SetFileInfo(std::vector<Kestra::BundleFileInfo::Data> records) {
    info_ = Kestra::BundleFileInfo::FromRecords(std::move(records));
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  Kestra::BundleLoader& loader() { return *loader_; }
  Kestra::BundleDownloadQueue& queue() { return *queue_; }
  Kestra::BundleCacheStore& cache() { return *cache_; }
  const fs::path& root() const { return engine_.root(); }

  // One frame, then the rest of its 1/60 s.
  void Frame() {
    const auto start = Clock::now();
    engine_->Step();
    // The deadline counts from before the step, so a 4 ms step leaves about 12.7 ms of sleep. A
    // step longer than the frame returns at once, and the lost time is not made up later.
    std::this_thread::sleep_until(start + kFrame);
  }

  // libcurl's own transfer time for one file written to disk, in seconds; negative on failure.
  double CurlSeconds(const std::string& path, const fs::path& out) {
    FILE* file = std::fopen(out.c_str(), "wb");
    if (!file) return -1;
    CURL* easy = curl_easy_init();
    const std::string url = Url() + "/" + path;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // With no write callback set, libcurl writes the body to this FILE* with fwrite.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
    // Without this a 404 would count as a successful transfer of a tiny body and flatter the
    // baseline.
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    const CURLcode rc = curl_easy_perform(easy);
    double total = -1;
    // total keeps its -1 unless the transfer succeeded, which is how callers tell failure from a
    // time.
    if (rc == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME, &total);
    curl_easy_cleanup(easy);
    std::fclose(file);
    fs::remove(out);
    return total;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::map<std::string, std::string> files_;
  kestra_bench::BenchEngine engine_;
  std::unique_ptr<Kestra::BundleCacheStore> cache_;
  std::unique_ptr<Kestra::BundleDownloadQueue> queue_;
  std::unique_ptr<Kestra::BundleLoader> loader_;
  std::unique_ptr<Kestra::BundleFileInfo> info_;
  int hook_ = 0;
};

void BM_BundleDownloadAgainstCurl(benchmark::State& state) {
  World world;
  const std::string body = Body(kBundleBytes, 0);
  const std::string md5 = Md5(body);
  world.Put("big", body);
  world.Listen();
  world.SetFileInfo({{"big", static_cast<std::int32_t>(body.size()), md5}});
  const fs::path curlOut = world.root() / "curl.bin";

  double curlTotal = 0, oursTotal = 0;
  for (auto _ : state) {
    const double curl = world.CurlSeconds("big?v=" + md5, curlOut);
    if (curl < 0) {
      state.SkipWithError("curl failed");
      break;
    }
    curlTotal += curl;

    const auto start = Clock::now();
    // The download is asked for outside a frame, then moves on as Frame() steps the loader through
    // its hook.
    auto wait = world.loader().Update("big", md5);
    while (wait->keepWaiting()) world.Frame();
    // Completion is noticed only between frames, so the figure includes the rest of the last
    // frame: work done 2 ms into it still counts the remaining 14.7 ms.
    const double ours = Seconds(start);
    if (!wait->Error().empty()) {
      state.SkipWithError(wait->Error().c_str());
      break;
    }
    oursTotal += ours;
    state.SetIterationTime(ours);
    // Drops the cached copy, outside the measured time, so the next iteration has to download
    // again.
    world.cache().Delete("big", md5);
  }
  const double n = static_cast<double>(state.iterations());
  // Guards the divisions when the first transfer failed. The ratio is taken over the sums: 600 ms
  // against 400 ms over ten iterations gives 1.5, just within the target.
  if (n > 0 && curlTotal > 0) {
    state.counters["curl_ms"] = curlTotal / n * 1000;
    state.counters["ours_ms"] = oursTotal / n * 1000;
    state.counters["ratio"] = oursTotal / curlTotal;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
// With manual time only the loader's seconds count as the iteration; curl's show up in the
// counters alone.
BENCHMARK(BM_BundleDownloadAgainstCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SmallBundlesAtFrameRate(benchmark::State& state) {
  World world;
  std::vector<Kestra::BundleFileInfo::Data> records;
  for (int i = 0; i < kSmallBundles; ++i) {
    const std::string name = "small/" + std::to_string(i);
    std::string body = Body(kSmallBundleBytes, static_cast<unsigned>(i));
    // Size and hash are taken before the next line moves the body away.
    records.push_back({name, static_cast<std::int32_t>(body.size()), Md5(body)});
    world.Put(name, std::move(body));
  }
  world.Listen();
  world.SetFileInfo(records);
  const fs::path curlOut = world.root() / "curl.bin";

  double frames = 0, curlTotal = 0, oursTotal = 0;
  for (auto _ : state) {
    for (const auto& r : records) {
      const double curl = world.CurlSeconds(r.bundleName + "?v=" + r.md5, curlOut);
      if (curl < 0) {
        state.SkipWithError("curl failed");
        return;
      }
      curlTotal += curl;
    }
    const auto start = Clock::now();
    std::vector<std::shared_ptr<Kestra::WaitUpdateAssetBundle>> waits;
    // All the updates are requested before the first frame runs, whereas curl fetched the files
    // one after another.
    for (const auto& r : records) waits.push_back(world.loader().Update(r.bundleName, r.md5));
    int count = 0;
    for (;;) {
      bool waiting = false;
      // Once one bundle is found waiting, the rest are not asked in this pass; the loop ends only
      // when a full pass finds none waiting.
      for (const auto& w : waits) waiting = waiting || w->keepWaiting();
      if (!waiting) break;
      world.Frame();
      ++count;
    }
    oursTotal += Seconds(start);
    state.SetIterationTime(Seconds(start));
    for (const auto& w : waits) {
      if (!w->Error().empty()) {
        state.SkipWithError(w->Error().c_str());
        return;
      }
    }
    frames += count;
    for (const auto& r : records) world.cache().Delete(r.bundleName, r.md5);
  }
  const double n = static_cast<double>(state.iterations());
  if (n > 0) {
    state.counters["frames"] = frames / n;
    state.counters["ours_ms"] = oursTotal / n * 1000;
    state.counters["curl_one_by_one_ms"] = curlTotal / n * 1000;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSmallBundles);
}
BENCHMARK(BM_SmallBundlesAtFrameRate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoaderTickWithQueuedTasks(benchmark::State& state) {
  World world;
  world.Listen();
  // With no workers the queued tasks stay waiting, so each timed step meets the same queue length.
  world.queue().DownloadWorkerCount = 0;
  std::vector<std::shared_ptr<Kestra::WaitUpdateAssetBundle>> waits;
  for (int i = 0; i < state.range(0); ++i) waits.push_back(world.loader().Update("queued/" + std::to_string(i), "00"));
  // Calls the loader directly instead of through Frame(), which keeps the engine's work and the
  // frame sleep out of the timing.
  for (auto _ : state) world.loader().Step();
  state.counters["queued"] = static_cast<double>(world.queue().WaitingCount());
  state.counters["stepped"] = static_cast<double>(world.loader().SteppedCount());
}
BENCHMARK(BM_LoaderTickWithQueuedTasks)->Arg(0)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
