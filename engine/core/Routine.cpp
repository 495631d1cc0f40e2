#include "engine/core/Routine.h"

#include <sanitizer/asan_interface.h>

#include <mutex>
#include <new>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> cb) {
  if (done_) {
    cb(*this);
    return;
  }
  completed_.push_back(std::move(cb));
}

void AsyncOperation::Complete() {
  if (done_) return;
  done_ = true;
  progress_ = 1.0f;
  auto callbacks = std::move(completed_);
  completed_.clear();
  for (auto& cb : callbacks) cb(*this);
}

namespace {
Routine::WaitAwaiter Set(RoutineState* s, WaitKind kind) {
  s->wait = kind;
  s->frame = Time::s.frameCount;
  return {};
}
}  // namespace

using P = Routine::promise_type;

// ---- frame slabs ----
// Frames of up to four cache lines are cut from 64 KiB slabs, one slab chain per size; a class gives back
// all its slabs but one once its last frame is freed. Any thread may create a routine object, hence the lock (taken
// when a routine is created or ends, never on resume). Free blocks stay poisoned for AddressSanitizer.
namespace {
constexpr std::size_t kLine = 64;
constexpr std::size_t kClasses = 4;
constexpr std::size_t kSlabBytes = 64 * 1024;
constexpr std::align_val_t kAlign{kLine};

struct FrameClass {
  void* free = nullptr;  // linked through the first word of each free block
  char* next = nullptr;
  char* end = nullptr;
  std::size_t live = 0;
  std::vector<char*> slabs;
};

struct FramePool {
  std::mutex mutex;
  FrameClass classes[kClasses];
};

// Never destroyed: routine objects in static storage may be freed after it would be.
FramePool& Pool() {
  static FramePool* pool = new FramePool;
  return *pool;
}

std::size_t ClassOf(std::size_t n) { return (n + kLine - 1) / kLine; }  // 1..kClasses pooled
}  // namespace

void* P::operator new(std::size_t n) {
  const std::size_t c = ClassOf(n);
  if (c > kClasses) return ::operator new(n, kAlign);
  const std::size_t block = c * kLine;
  FramePool& pool = Pool();
  std::lock_guard lock(pool.mutex);
  FrameClass& fc = pool.classes[c - 1];
  void* p = fc.free;
  if (p) {
    ASAN_UNPOISON_MEMORY_REGION(p, block);
    fc.free = *static_cast<void**>(p);
  } else {
    if (static_cast<std::size_t>(fc.end - fc.next) < block) {
      fc.slabs.reserve(fc.slabs.size() + 1);
      char* slab = static_cast<char*>(::operator new(kSlabBytes, kAlign));
      ASAN_POISON_MEMORY_REGION(slab, kSlabBytes);
      fc.slabs.push_back(slab);
      fc.next = slab;
      fc.end = slab + kSlabBytes;
    }
    p = fc.next;
    fc.next += block;
    ASAN_UNPOISON_MEMORY_REGION(p, block);
  }
  fc.live++;
  return p;
}

void P::operator delete(void* p, std::size_t n) noexcept {
  const std::size_t c = ClassOf(n);
  if (c > kClasses) {
    ::operator delete(p, kAlign);  // unsized: clang leaves sized deallocation off by default
    return;
  }
  FramePool& pool = Pool();
  std::lock_guard lock(pool.mutex);
  FrameClass& fc = pool.classes[c - 1];
  if (--fc.live == 0) {
    // Keep the first slab, so a routine started and ended over and over does not take a slab each time.
    for (size_t i = 1; i < fc.slabs.size(); ++i) {
      ASAN_UNPOISON_MEMORY_REGION(fc.slabs[i], kSlabBytes);
      ::operator delete(fc.slabs[i], kAlign);
    }
    fc.slabs.resize(1);
    fc.free = nullptr;
    fc.next = fc.slabs[0];
    fc.end = fc.next + kSlabBytes;
    ASAN_POISON_MEMORY_REGION(fc.next, kSlabBytes);
    return;
  }
  *static_cast<void**>(p) = fc.free;
  fc.free = p;
  ASAN_POISON_MEMORY_REGION(p, c * kLine);
}

void P::unhandled_exception() {
  ending = true;
  token->error = std::current_exception();
}

Routine::WaitAwaiter P::await_transform(EndOfFrame) { return Set(this, WaitKind::EndOfFrame); }
Routine::WaitAwaiter P::await_transform(FixedStep) { return Set(this, WaitKind::FixedStep); }
Routine::WaitAwaiter P::await_transform(WaitForSeconds w) {
  token->until = Time::s.time + w.seconds;
  return Set(this, WaitKind::Seconds);
}
Routine::WaitAwaiter P::await_transform(WaitForSecondsRealtime w) {
  token->until = Time::realtimeSinceStartup() + static_cast<double>(w.seconds);
  return Set(this, WaitKind::RealSeconds);
}
Routine::WaitAwaiter P::await_transform(CustomYieldInstruction& w) {
  token->custom = &w;
  return Set(this, WaitKind::Custom);
}
Routine::WaitAwaiter P::await_transform(std::shared_ptr<CustomYieldInstruction> w) {
  token->custom = w.get();
  token->customKeep = std::move(w);
  return Set(this, WaitKind::Custom);
}
Routine::WaitAwaiter P::await_transform(std::shared_ptr<AsyncOperation> op) {
  token->op = std::move(op);
  return Set(this, WaitKind::Async);
}
Routine::WaitAwaiter P::await_transform(Routine inner) {
  Coroutine c = Engine::Get().StartRoutine(token->ownerRaw, std::move(inner));
  token->inner = c.token();
  return Set(this, WaitKind::Routine);
}
Routine::WaitAwaiter P::await_transform(const Coroutine& running) {
  token->inner = running.token();
  return Set(this, WaitKind::Routine);
}

}  // namespace engine
