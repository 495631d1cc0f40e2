/*
 * Funnels the replaced operators into Allocate and Free, which both report to Count, the one place
 * that moves the live counters. Byte figures are the allocator's usable block sizes, which can
 * exceed what was asked for, and direct malloc calls are not seen. The counters cover all threads,
 * so a measurement is the difference between two readings.
 */
#pragma once
// Counts every heap allocation of a program through replaced global operators new and delete, the aligned
// and non-throwing forms too: how many were made, how many and how many bytes are live now, and the peak.
// Include it from one source file of the program only, since it defines the replacements.
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench_alloc {

// Only grows; a free does not lower it, which is what lets Counted subtract two readings.
inline std::atomic<long long> allocations{0};
inline std::atomic<long long> liveAllocations{0};
inline std::atomic<long long> liveBytes{0};
inline std::atomic<long long> peakBytes{0};

// Needs p to be a live heap block, since its size is asked of the allocator: after malloc, before
// free.
inline void Count(void* p, bool add) {
  if (!p) return;
  const long long n = static_cast<long long>(malloc_usable_size(p));
  // fetch_add returns the value before the change, so n is applied again: 100 live bytes plus a
  // block of 24 gives now = 124.
  const long long now = add ? liveBytes.fetch_add(n) + n : liveBytes.fetch_sub(n) - n;
  if (add) allocations.fetch_add(1, std::memory_order_relaxed);
  liveAllocations.fetch_add(add ? 1 : -1, std::memory_order_relaxed);
  long long peak = peakBytes.load();
  // A failed exchange reloads peak, so the loop ends once now is stored or another thread has
  // stored at least as much.
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
}
inline void* Allocate(std::size_t n, std::size_t align = 0) {
  // operator new must return a non-null pointer even for zero bytes, while malloc(0) may return
  // null and would look like exhaustion.
  if (!n) n = 1;
  void* p = nullptr;
  if (align <= alignof(std::max_align_t)) {
    p = std::malloc(n);
  } else if (posix_memalign(&p, align, n) != 0) {
    // posix_memalign does not promise a usable p after a failure, so null is set for the callers'
    // test.
    p = nullptr;
  }
  Count(p, true);
  return p;
}
inline void* AllocateOrThrow(std::size_t n, std::size_t align = 0) {
  void* p = Allocate(n, align);
  if (!p) throw std::bad_alloc();
  return p;
}
inline void Free(void* p) {
  // Counted first, because the block's size cannot be asked for once it is freed.
  Count(p, false);
  std::free(p);
}

// Runs block, adding the allocations it made to count.
template <class Block>
void Counted(long long& count, Block&& block) {
  // Adds to count instead of setting it, so repeated calls accumulate; allocations by other
  // threads during block are included.
  const long long before = allocations.load();
  block();
  count += allocations.load() - before;
}

}  // namespace bench_alloc

void* operator new(std::size_t n) { return bench_alloc::AllocateOrThrow(n); }
void* operator new[](std::size_t n) { return bench_alloc::AllocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return bench_alloc::Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return bench_alloc::Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  return bench_alloc::AllocateOrThrow(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return bench_alloc::AllocateOrThrow(n, static_cast<std::size_t>(a));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return bench_alloc::Allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return bench_alloc::Allocate(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { bench_alloc::Free(p); }
void operator delete[](void* p) noexcept { bench_alloc::Free(p); }
// The size passed in is ignored: Count asks the allocator, so the amount subtracted matches the
// amount added.
void operator delete(void* p, std::size_t) noexcept { bench_alloc::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { bench_alloc::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { bench_alloc::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { bench_alloc::Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { bench_alloc::Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { bench_alloc::Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { bench_alloc::Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { bench_alloc::Free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { bench_alloc::Free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { bench_alloc::Free(p); }
