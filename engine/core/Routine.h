#pragma once
// Frame routines: C++20 coroutines run by the player loop. A routine co_awaits one wait at a time:
//   co_await NextFrame();  co_await WaitForSeconds(1);  co_await WaitForSecondsRealtime(1);
//   co_await EndOfFrame();  co_await FixedStep();  co_await someCustomYieldInstruction;
//   co_await asyncOperation (shared_ptr<AsyncOperation>);  co_await AnotherRoutine();
// Each routine is a RoutineState owned by the engine; the Coroutine handle names it for StopCoroutine.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Time.h"

namespace engine {

class ScriptBehaviour;

class CustomYieldInstruction {
 public:
  virtual ~CustomYieldInstruction() = default;
  virtual bool keepWaiting() = 0;
};

class WaitUntil : public CustomYieldInstruction {
 public:
  explicit WaitUntil(std::function<bool()> pred) : pred_(std::move(pred)) {}
  bool keepWaiting() override { return !pred_(); }

 private:
  std::function<bool()> pred_;
};

class WaitWhile : public CustomYieldInstruction {
 public:
  explicit WaitWhile(std::function<bool()> pred) : pred_(std::move(pred)) {}
  bool keepWaiting() override { return pred_(); }

 private:
  std::function<bool()> pred_;
};

// An operation that completes over frames (scene loads, bundle loads, web requests).
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool isDone() const { return done_; }
  virtual float progress() const { return progress_; }
  int priority = 0;
  bool allowSceneActivation = true;
  // Called once on the main thread when the operation completes; at once when it already has.
  void OnCompleted(std::function<void(AsyncOperation&)> cb);
  // For implementations: mark done and fire the completion callbacks.
  void Complete();
  void SetProgress(float p) { progress_ = p; }

 protected:
  bool done_ = false;
  float progress_ = 0;
  std::vector<std::function<void(AsyncOperation&)>> completed_;
};

enum class WaitKind : uint8_t { None, NextFrame, Seconds, RealSeconds, EndOfFrame, FixedStep, Custom, Async, Routine };

struct RoutineState;

struct NextFrame {};
struct EndOfFrame {};
struct FixedStep {};
struct WaitForSeconds {
  float seconds;
};
struct WaitForSecondsRealtime {
  float seconds;
};
using WaitForEndOfFrame = EndOfFrame;
using WaitForFixedUpdate = FixedStep;

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() { Reset(); }
  Handle Release() { return std::exchange(handle_, {}); }
  explicit operator bool() const { return static_cast<bool>(handle_); }

  // Empty: the wait is recorded in the promise by await_transform, so suspending stores nothing more.
  struct WaitAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
  };

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Shared by the routine and every Coroutine handle; outlives the routine's frame. It also carries the
// routine's wait data that the common next-frame wait never reads, so the bytes one resume touches in the
// coroutine frame stay within one cache line. The engine clears that data when the routine ends.
struct RoutineToken {
  RoutineState* state = nullptr;  // null once the routine ended
  bool finished = false;
  double until = 0;  // Seconds / RealSeconds
  ScriptBehaviour* ownerRaw = nullptr;
  CustomYieldInstruction* custom = nullptr;
  Ref<ScriptBehaviour> owner;
  std::shared_ptr<CustomYieldInstruction> customKeep;
  std::shared_ptr<AsyncOperation> op;
  std::shared_ptr<RoutineToken> inner;
  std::exception_ptr error;
  // The routine's own reference, dropped when it ends; the state holds the token by a plain pointer so the
  // state stays small.
  std::shared_ptr<RoutineToken> self;
};

// The routine's hot bookkeeping, the base of its promise, so it sits at the start of the coroutine frame
// next to the resume pointer. Kept small: the compiler places the routine's own locals after it.
struct RoutineState {
  static constexpr uint8_t kNoList = 0xff;
  WaitKind wait = WaitKind::None;  // set by every co_await before the routine suspends
  bool ending = false;     // stopped while running, or the body threw (token->error): end once it suspends
  uint8_t list = kNoList;  // the engine wait list holding it, at index slot
  uint32_t slot = 0;
  long long frame = 0;  // the frame in which it last suspended
  RoutineToken* token = nullptr;
};

struct Routine::promise_type : RoutineState {
  Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // Frames start on a cache line, so the resume pointer and the state above share one; small frames come
    // from slabs, so the frames one pass resumes lie side by side (Routine.cpp).
    static void* operator new(std::size_t n);
    static void operator delete(void* p, std::size_t n) noexcept;

    // The common wait is inline: resuming many routines a frame is the hot path.
    WaitAwaiter await_transform(NextFrame) noexcept;
    WaitAwaiter await_transform(EndOfFrame);
    WaitAwaiter await_transform(FixedStep);
    WaitAwaiter await_transform(WaitForSeconds w);
    WaitAwaiter await_transform(WaitForSecondsRealtime w);
    WaitAwaiter await_transform(CustomYieldInstruction& w);
    WaitAwaiter await_transform(std::shared_ptr<CustomYieldInstruction> w);
    template <class W>
    WaitAwaiter await_transform(std::shared_ptr<W> w)
      requires(std::is_base_of_v<CustomYieldInstruction, W> && !std::is_same_v<W, CustomYieldInstruction>)
    {
      return await_transform(std::static_pointer_cast<CustomYieldInstruction>(std::move(w)));
    }
    template <class W>
    WaitAwaiter await_transform(W&& w)
      requires(std::is_base_of_v<CustomYieldInstruction, std::decay_t<W>> && !std::is_lvalue_reference_v<W>)
    {
      return await_transform(std::static_pointer_cast<CustomYieldInstruction>(
          std::make_shared<std::decay_t<W>>(std::move(w))));
    }
    WaitAwaiter await_transform(std::shared_ptr<AsyncOperation> op);
    template <class Op>
    WaitAwaiter await_transform(std::shared_ptr<Op> op)
      requires(std::is_base_of_v<AsyncOperation, Op> && !std::is_same_v<Op, AsyncOperation>)
    {
      return await_transform(std::static_pointer_cast<AsyncOperation>(std::move(op)));
    }
    WaitAwaiter await_transform(Routine inner);
    WaitAwaiter await_transform(const class Coroutine& running);
};

// The handle of a running routine; empty for none. It reads as not running once the routine ended.
class Coroutine {
 public:
  Coroutine() = default;
  explicit Coroutine(std::shared_ptr<RoutineToken> t) : token_(std::move(t)) {}
  bool IsRunning() const { return token_ && !token_->finished; }
  explicit operator bool() const { return static_cast<bool>(token_); }
  const std::shared_ptr<RoutineToken>& token() const { return token_; }
  bool operator==(const Coroutine& o) const { return token_ == o.token_; }

 private:
  std::shared_ptr<RoutineToken> token_;
};

inline Routine::WaitAwaiter Routine::promise_type::await_transform(NextFrame) noexcept {
  wait = WaitKind::NextFrame;
  frame = Time::s.frameCount;
  return {};
}

inline Routine::Handle HandleOf(RoutineState& s) {
  return Routine::Handle::from_promise(static_cast<Routine::promise_type&>(s));
}

}  // namespace engine
