#include "render/EffectEvent.h"

#include <utility>

#include "engine/core/Engine.h"

namespace Kestra {

EffectHandler EffectEvent::Add(std::function<void()> fn) {
  auto h = std::make_shared<EffectCallback>(EffectCallback{std::move(fn)});
  handlers_.push_back(h);
  return h;
}

void EffectEvent::Add(EffectHandler handler) {
  if (handler) handlers_.push_back(std::move(handler));
}

bool EffectEvent::Remove(const EffectCallback* handler) {
  for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
    if (it->get() != handler) continue;
    handlers_.erase(it);
    return true;
  }
  return false;
}

void EffectEvent::Raise() const {
  // The handlers of this raise, held: one may unsubscribe another, or the effect may go away meanwhile.
  std::vector<EffectHandler> now = handlers_;
  for (const EffectHandler& h : now) {
    if (!h->fn) continue;
    try {
      h->fn();
    } catch (...) {
      engine::Engine::LogCurrentException("effect event handler");
    }
  }
}

}  // namespace Kestra
