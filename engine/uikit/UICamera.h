#pragma once
// The screen UI toolkit's event source. It keeps what the pointer is over and the touch being dispatched,
// and raises events on the listener of the object they concern. The host's input pass (or a test) calls
// the Raise functions; between events currentTouch is null.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Math.h"

namespace engine {
class Camera;
}

namespace uikit {

// One pointer: a touch, or the mouse (negative ids: -1 the left button).
struct MouseOrTouch {
  engine::Vector2 pos{0, 0};
  engine::Vector2 delta{0, 0};
  engine::Ref<engine::GameObject> current;  // under the pointer
  engine::Ref<engine::GameObject> pressed;  // where the press began
};

class UICamera : public engine::ScriptBehaviour {
 public:
  // The widget object under the pointer, or none.
  static inline engine::Ref<engine::GameObject> hoveredObject;
  static inline int currentTouchID = -1;
  // The pointer whose event is being raised, or null.
  static inline MouseOrTouch* currentTouch = nullptr;

  static engine::GameObject* GetHoveredObject() { return hoveredObject.Get(); }
  static void SetHoveredObject(engine::GameObject* go) { hoveredObject = engine::Ref<engine::GameObject>(go); }

  // Each raises one event on go's listener (when it has one) with the given pointer as currentTouch.
  static void RaiseClick(engine::GameObject* go, int touchId = -1);
  static void RaiseDoubleClick(engine::GameObject* go, int touchId = -1);
  static void RaisePress(engine::GameObject* go, bool isPressed, int touchId = -1);
  static void RaiseDrag(engine::GameObject* go, engine::Vector2 delta, int touchId = -1);
  // The toolkit's hit test: the object of the topmost (highest depth, then last enabled) widget under the
  // screen point, or null when no UI element lies there.
  static engine::GameObject* Raycast(engine::Vector2 screenPoint);
  static bool IsOverUI(engine::Vector2 screenPoint) { return Raycast(screenPoint) != nullptr; }
  // The camera that draws the screen UI: the camera on the object of the first enabled UICamera; null when
  // there is none (widget positions are then screen pixels).
  static engine::Camera* uiCamera();

  void OnEnable() override;
  void OnDisable() override;

  // Forgets the hovered object and the pointer (between tests, or when the UI is rebuilt).
  static void Reset();
};

}  // namespace uikit
