// Frame reassembly as the socket runs it against memcpy of the same bytes, and small messages from the demo
// server to the network manager over loopback.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "net/DemoServer.h"
#include "net/FrameReassembler.h"
#include "net/MsgHandler.h"
#include "net/NetworkManager.h"
#include "net/SocketClient.h"

#include "AllocationHooks.h"
#include "PairedTiming.h"

namespace {

constexpr size_t kStreamBytes = 200u * 1000 * 1000;

struct Stream {
  std::vector<uint8_t> bytes;
  size_t frames = 0;
};

const Stream& FrameStream() {
  static Stream s = [] {
    Stream out;
    out.bytes.reserve(kStreamBytes + 2048);
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32_t> size(16, 1024);
    while (out.bytes.size() < kStreamBytes) {
      uint32_t n = size(rng);  // the whole frame, length field included
      uint32_t len = n - 4;
      for (int i = 0; i < 4; ++i) out.bytes.push_back(static_cast<uint8_t>(len >> (8 * i)));
      out.bytes.resize(out.bytes.size() + len, static_cast<uint8_t>(n));
      ++out.frames;
    }
    return out;
  }();
  return s;
}

// One game frame's worth of arriving bytes, in read-sized pieces, as the socket handles them: each piece is
// reassembled and its complete frames queued on the client (one allocation each), where they stay until the
// frame's dispatch takes them all and releases them. The baseline copies the same pieces of the stream into
// a ring far larger than the last-level cache, so that, like the frames, its target is not cache-resident.
// Each side walks the 200 MB stream with its own cursor, so neither reads what the other just brought in.
// Arguments: bytes per game frame, bytes per socket read (1460 one segment, 8192 the socket's whole buffer).
void BM_Paired_ReassemblyAsTheSocketRunsIt(benchmark::State& state) {
  const Stream& s = FrameStream();
  const auto perFrame = static_cast<size_t>(state.range(0));
  const auto piece = static_cast<size_t>(state.range(1));
  const uint8_t* src = s.bytes.data();
  const size_t srcSize = s.bytes.size();  // ends with a whole frame, so a cursor may wrap to the start

  constexpr size_t kRingBytes = 512u * 1024 * 1024;
  std::vector<uint8_t> ring(kRingBytes);
  std::memset(ring.data(), 1, ring.size());  // faulted in before timing, as the heap's pages are after a frame

  asio::io_context io;  // never run: the benchmark plays the I/O thread itself
  auto client = std::make_shared<Velk::SocketClient>(io, 1);
  client->OnRegister(nullptr, Velk::FrameReassembler::kMaxFrameBytes);
  std::vector<Velk::OldPrjAdapter::MsgReader> batch;
  size_t oursAt = 0, baseAt = 0, ringAt = 0, frames = 0;
  long long allocs = 0;
  bool ok = true;

  auto ours = [&] {
    const long long before = bench_alloc::allocations.load(std::memory_order_relaxed);
    for (size_t left = perFrame; left > 0;) {
      size_t n = std::min({piece, left, srcSize - oursAt});
      ok &= client->OnReceive(src + oursAt, n);
      oursAt = oursAt + n == srcSize ? 0 : oursAt + n;
      left -= n;
    }
    client->TakeMessages(batch, SIZE_MAX);  // the frame's dispatch
    frames += batch.size();
    batch.clear();
    allocs += bench_alloc::allocations.load(std::memory_order_relaxed) - before;
  };
  auto base = [&] {
    for (size_t left = perFrame; left > 0;) {
      size_t n = std::min({piece, left, srcSize - baseAt});
      if (ringAt + n > kRingBytes) ringAt = 0;
      std::memcpy(ring.data() + ringAt, src + baseAt, n);
      ringAt += n;
      baseAt = baseAt + n == srcSize ? 0 : baseAt + n;
      left -= n;
    }
    benchmark::DoNotOptimize(ring.data());
    benchmark::ClobberMemory();
  };
  kestra_bench::TimePaired(state, ours, base, static_cast<double>(perFrame));
  if (!ok) return state.SkipWithError("the stream failed to reassemble");
  // ratio is the time per byte against memcpy's; its inverse the throughput against memcpy's (target >= 0.5).
  state.counters["throughput_vs_memcpy"] = 1.0 / state.counters["ratio"];
  state.counters["reassembly_GBps"] = 1.0 / state.counters["ours_ns"];
  state.counters["memcpy_GBps"] = 1.0 / state.counters["base_ns"];
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_Paired_ReassemblyAsTheSocketRunsIt)
    ->ArgsProduct({{256 << 10, 4 << 20, 32 << 20}, {1460, Velk::SocketClient::MAX_READ}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

void BM_LoopbackMessages(benchmark::State& state) {
  constexpr uint32_t kMessages = 1000000;
  engine::Debug::SetConsoleOutput(false);
  Kestra::DemoServer server;
  if (!server.Start(0)) return state.SkipWithError("no server");
  engine::EngineOptions o;
  engine::Engine eng(o);
  eng.scenes().CreateScene("Bench");
  auto* mgr = engine::GameObject::Create("NetworkManager")->AddComponent<Velk::NetworkManager>();
  bool connected = false;
  uint32_t received = 0;
  std::vector<float> latencyUs;
  latencyUs.reserve(kMessages);
  mgr->setConnectHandler([&](int suc, uint32_t, uint32_t) { connected = suc != 0; });
  mgr->setRecvHandler([&](int, uint32_t) {
    ++received;
    auto d = std::chrono::steady_clock::now() - Velk::OldPrjAdapter::MsgHandler::RecvMsg().receivedAt;
    latencyUs.push_back(std::chrono::duration<float, std::micro>(d).count());
  });
  uint32_t id = mgr->connectAsyn("127.0.0.1", server.port(), 5000);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!connected && std::chrono::steady_clock::now() < deadline) eng.Step();
  if (!connected) return state.SkipWithError("no connection");

  double seconds = 0;
  for (auto _ : state) {
    received = 0;
    latencyUs.clear();
    Velk::OldPrjAdapter::MsgWriter w;
    w.WriteUInt32(kMessages);
    w.WriteUInt32(8);
    auto t0 = std::chrono::steady_clock::now();
    mgr->send(id, Kestra::DemoServer::kPush, w.data(), w.size());
    auto end = t0 + std::chrono::seconds(60);
    while (received < kMessages && std::chrono::steady_clock::now() < end) eng.Step();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (received < kMessages) return state.SkipWithError("messages missing");
  }
  std::sort(latencyUs.begin(), latencyUs.end());
  double sum = 0;
  for (float v : latencyUs) sum += v;
  state.counters["msgs_per_s"] = static_cast<double>(kMessages) * static_cast<double>(state.iterations()) / seconds;
  state.counters["latency_mean_us"] = sum / static_cast<double>(latencyUs.size());
  state.counters["latency_p50_us"] = latencyUs[latencyUs.size() / 2];
  state.counters["latency_p99_us"] = latencyUs[latencyUs.size() * 99 / 100];
  engine::Object::DestroyImmediate(mgr->gameObject());
}
BENCHMARK(BM_LoopbackMessages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
