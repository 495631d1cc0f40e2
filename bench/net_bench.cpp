// Frame reassembly against memcpy on the same bytes, and small messages from the demo server to the
// network manager over loopback.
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

// Counts heap allocations of the calling thread, to show what one frame costs.
static thread_local size_t g_allocs = 0;
__attribute__((noinline)) void* operator new(size_t n) {
  ++g_allocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](size_t n) {
  ++g_allocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr size_t kStreamBytes = 200u * 1000 * 1000;
constexpr size_t kPieceBytes = 1460;  // one TCP segment on Ethernet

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

void BM_ReassemblyVsMemcpy(benchmark::State& state) {
  const Stream& s = FrameStream();
  std::vector<uint8_t> dest(s.bytes.size());
  std::memset(dest.data(), 1, dest.size());
  double memcpySeconds = 0, reassemblySeconds = 0;
  size_t allocs = 0, frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto t0 = std::chrono::steady_clock::now();
    for (size_t at = 0; at < s.bytes.size(); at += kPieceBytes)
      std::memcpy(dest.data() + at, s.bytes.data() + at, std::min(kPieceBytes, s.bytes.size() - at));
    benchmark::DoNotOptimize(dest.data());
    memcpySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Velk::FrameReassembler r(4);
    size_t before = g_allocs;
    state.ResumeTiming();

    auto t1 = std::chrono::steady_clock::now();
    size_t got = 0;
    for (size_t at = 0; at < s.bytes.size(); at += kPieceBytes)
      r.Feed(s.bytes.data() + at, std::min(kPieceBytes, s.bytes.size() - at), [&](Velk::FrameBytes f) {
        benchmark::DoNotOptimize(f.data.get());
        ++got;
      });
    reassemblySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    allocs += g_allocs - before;
    frames += got;
    if (got != s.frames) state.SkipWithError("frames lost");
  }
  double bytes = static_cast<double>(s.bytes.size()) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["memcpy_GBps"] = bytes / memcpySeconds / 1e9;
  state.counters["reassembly_GBps"] = bytes / reassemblySeconds / 1e9;
  state.counters["ratio_to_memcpy"] = memcpySeconds / reassemblySeconds;
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}
BENCHMARK(BM_ReassemblyVsMemcpy)->Unit(benchmark::kMillisecond)->Iterations(5);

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
