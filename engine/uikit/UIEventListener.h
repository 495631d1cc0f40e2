#pragma once
// The per-object event listener of the screen UI toolkit: one slot per kind of event, each a list of
// callbacks called in the order they were added. The UI camera (or a test) raises the events.
#include <exception>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/uikit/EventDelegates.h"

namespace uikit {

namespace detail {
// A Ref is read at each call, so that an object destroyed by an earlier callback reaches the later ones as null.
template <class T>
T* Pass(const engine::Ref<T>& r) {
  return r.Get();
}
template <class T>
const T& Pass(const T& v) {
  return v;
}
}  // namespace detail

template <class F>
class EventSlot {
 public:
  void Add(F f) { callbacks_.push_back(std::move(f)); }
  // Makes f the only callback (an empty f leaves the slot empty).
  void Set(F f) {
    callbacks_.clear();
    if (f) callbacks_.push_back(std::move(f));
  }
  void Clear() { callbacks_.clear(); }
  size_t size() const { return callbacks_.size(); }
  bool empty() const { return callbacks_.empty(); }

  // Calls every callback held when the event began; a callback may change the slot or destroy the object
  // while the others still run. A failing callback is logged and the rest still run.
  template <class... A>
  void Invoke(const A&... args) const {
    std::vector<F> calls = callbacks_;
    for (auto& f : calls) {
      if (!f) continue;
      try {
        f(detail::Pass(args)...);
      } catch (...) {
        engine::Engine::LogCurrentException("UIEventListener");
      }
    }
  }

 private:
  std::vector<F> callbacks_;
};

class UIEventListener : public engine::ScriptBehaviour {
 public:
  // The listener of go, added on first use; null for a null or destroyed object.
  static UIEventListener* Get(engine::GameObject* go);

  EventSlot<VoidDelegate> onClick;
  EventSlot<VoidDelegate> onDoubleClick;
  EventSlot<BoolDelegate> onPress;
  EventSlot<VectorDelegate> onDrag;

  // The toolkit's event handlers; each passes the listener's own object to the slot's callbacks.
  void OnClick();
  void OnDoubleClick();
  void OnPress(bool isPressed);
  void OnDrag(engine::Vector2 delta);
};

}  // namespace uikit
