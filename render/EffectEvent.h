#pragma once
// A one-shot event of an effect (its fade-out or its finish): handlers are shared callback objects, so that
// the handle a subscriber got is what it passes back to unsubscribe. Raise calls the handlers subscribed
// when it began, in order; its owner then clears the event (when it still lives), so a handler subscribed
// during the raise is dropped with the rest, and the user subscribes again for the next run.
#include <functional>
#include <memory>
#include <vector>

namespace Kestra {

struct EffectCallback {
  std::function<void()> fn;
};
using EffectHandler = std::shared_ptr<EffectCallback>;

class EffectEvent {
 public:
  EffectHandler Add(std::function<void()> fn);
  void Add(EffectHandler handler);
  // The first subscription of that handle; false when it has none.
  bool Remove(const EffectCallback* handler);
  bool Empty() const { return handlers_.empty(); }
  std::size_t Count() const { return handlers_.size(); }
  void Clear() { handlers_.clear(); }
  // A handler's exception is logged and the others still run.
  void Raise() const;

 private:
  std::vector<EffectHandler> handlers_;
};

}  // namespace Kestra
