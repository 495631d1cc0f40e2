#pragma once
// Two pieces of work timed in alternating blocks, so that both see the same load on a shared machine. The
// benchmark's counters give the median block of each, per item, and their ratio. prepare runs untimed before
// each block of ours (to post the tasks that the block then runs, say).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace kestra_bench {

inline void NothingToPrepare() {}

template <class Ours, class Base, class Prepare = void (*)()>
void TimePaired(benchmark::State& state, Ours&& ours, Base&& base, double itemsPerBlock,
                Prepare&& prepare = NothingToPrepare) {
  using Clock = std::chrono::steady_clock;
  const auto time = [itemsPerBlock](auto& block) {
    const auto t0 = Clock::now();
    block();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / itemsPerBlock;
  };
  std::vector<double> oursTimes, baseTimes;
  bool oursFirst = true;  // the order flips every round, so neither gets the warmer start
  for (auto _ : state) {
    if (oursFirst) {
      prepare();
      oursTimes.push_back(time(ours));
    }
    baseTimes.push_back(time(base));
    if (!oursFirst) {
      prepare();
      oursTimes.push_back(time(ours));
    }
    oursFirst = !oursFirst;
  }
  const auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  if (oursTimes.empty()) return;
  const double o = median(oursTimes), b = median(baseTimes);
  state.counters["ours_ns"] = o;
  state.counters["base_ns"] = b;
  state.counters["ratio"] = o / b;
}

}  // namespace kestra_bench
