#include "engine/core/Routine.h"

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
  return {s};
}
}  // namespace

using P = Routine::promise_type;

Routine::WaitAwaiter P::await_transform(EndOfFrame) { return Set(&state, WaitKind::EndOfFrame); }
Routine::WaitAwaiter P::await_transform(FixedStep) { return Set(&state, WaitKind::FixedStep); }
Routine::WaitAwaiter P::await_transform(WaitForSeconds w) {
  state.until = Time::s.time + w.seconds;
  return Set(&state, WaitKind::Seconds);
}
Routine::WaitAwaiter P::await_transform(WaitForSecondsRealtime w) {
  state.until = Time::realtimeSinceStartup() + static_cast<double>(w.seconds);
  return Set(&state, WaitKind::RealSeconds);
}
Routine::WaitAwaiter P::await_transform(CustomYieldInstruction& w) {
  state.custom = &w;
  return Set(&state, WaitKind::Custom);
}
Routine::WaitAwaiter P::await_transform(std::shared_ptr<CustomYieldInstruction> w) {
  state.custom = w.get();
  state.customKeep = std::move(w);
  return Set(&state, WaitKind::Custom);
}
Routine::WaitAwaiter P::await_transform(std::shared_ptr<AsyncOperation> op) {
  state.op = std::move(op);
  return Set(&state, WaitKind::Async);
}
Routine::WaitAwaiter P::await_transform(Routine inner) {
  Coroutine c = Engine::Get().StartRoutine(state.ownerRaw, std::move(inner));
  state.inner = c.token();
  return Set(&state, WaitKind::Routine);
}
Routine::WaitAwaiter P::await_transform(const Coroutine& running) {
  state.inner = running.token();
  return Set(&state, WaitKind::Routine);
}

}  // namespace engine
