#pragma once
// Counts every heap allocation of a benchmark program through replaced global operators new and delete:
// how many were made, the bytes live now and their peak. Include it from one source file of the program
// only, since it defines the replacements.
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench_alloc {

inline std::atomic<long long> allocations{0};
inline std::atomic<long long> liveBytes{0};
inline std::atomic<long long> peakBytes{0};

inline void Count(void* p, bool add) {
  if (!p) return;
  const long long n = static_cast<long long>(malloc_usable_size(p));
  const long long now = add ? liveBytes.fetch_add(n) + n : liveBytes.fetch_sub(n) - n;
  if (add) allocations.fetch_add(1, std::memory_order_relaxed);
  long long peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
}
inline void* Allocate(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  Count(p, true);
  return p;
}
inline void Free(void* p) {
  Count(p, false);
  std::free(p);
}

}  // namespace bench_alloc

void* operator new(std::size_t n) { return bench_alloc::Allocate(n); }
void* operator new[](std::size_t n) { return bench_alloc::Allocate(n); }
void operator delete(void* p) noexcept { bench_alloc::Free(p); }
void operator delete[](void* p) noexcept { bench_alloc::Free(p); }
void operator delete(void* p, std::size_t) noexcept { bench_alloc::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { bench_alloc::Free(p); }
