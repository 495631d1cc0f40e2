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
  return {};
}
}  // namespace

using P = Routine::promise_type;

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
