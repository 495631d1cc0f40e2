/*
 * Raises pointer events on UI objects and finds the widget under a screen point. Each Raise
 * function looks up the object's listener, puts the pointer in UICamera's static fields through a
 * Dispatch, and calls the listener while that Dispatch is in scope. Enabled UICameras keep
 * themselves in a shared list, from which uiCamera picks the camera that Raycast tests widgets
 * with.
 */
#include "engine/uikit/UICamera.h"

#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/uikit/UIEventListener.h"
#include "engine/uikit/UIWidget.h"

namespace uikit {

KESTRA_REGISTER_TYPE(UICamera, "UICamera", "ScriptBehaviour") {
  type.Members({"hoveredObject", "currentTouchID", "currentTouch"});
}

namespace {
// Sets the current pointer for one dispatch and restores the previous one afterwards (events may nest).
class Dispatch {
 public:
  Dispatch(engine::GameObject* go, int touchId, engine::Vector2 delta) : prevTouch_(UICamera::currentTouch), prevId_(UICamera::currentTouchID) {
    touch_.current = engine::Ref<engine::GameObject>(go);
    touch_.pressed = touch_.current;
    touch_.delta = delta;
    // Points into this Dispatch, so a handler must not keep currentTouch after it returns.
    UICamera::currentTouch = &touch_;
    UICamera::currentTouchID = touchId;
  }
  // If a click with id 0 raises a press with id -1, currentTouchID goes from 0 to -1 and back to 0
  // for the rest of the click.
  ~Dispatch() {
    UICamera::currentTouch = prevTouch_;
    UICamera::currentTouchID = prevId_;
  }
  Dispatch(const Dispatch&) = delete;
  Dispatch& operator=(const Dispatch&) = delete;

 private:
  MouseOrTouch touch_;
  MouseOrTouch* prevTouch_;
  int prevId_;
};

// Only finds a listener, where UIEventListener::Get would add one; objects without one get no
// event.
UIEventListener* ListenerOf(engine::GameObject* go) {
  return go && go->IsAlive() ? go->GetComponent<UIEventListener>() : nullptr;
}
}  // namespace

void UICamera::RaiseClick(engine::GameObject* go, int touchId) {
  if (UIEventListener* l = ListenerOf(go)) {
    Dispatch d(go, touchId, {0, 0});
    l->OnClick();
  }
}

void UICamera::RaiseDoubleClick(engine::GameObject* go, int touchId) {
  if (UIEventListener* l = ListenerOf(go)) {
    Dispatch d(go, touchId, {0, 0});
    l->OnDoubleClick();
  }
}

void UICamera::RaisePress(engine::GameObject* go, bool isPressed, int touchId) {
  if (UIEventListener* l = ListenerOf(go)) {
    Dispatch d(go, touchId, {0, 0});
    l->OnPress(isPressed);
  }
}

void UICamera::RaiseDrag(engine::GameObject* go, engine::Vector2 delta, int touchId) {
  if (UIEventListener* l = ListenerOf(go)) {
    Dispatch d(go, touchId, delta);
    l->OnDrag(delta);
  }
}

namespace {
std::vector<UICamera*>& UICameras() {
  static std::vector<UICamera*> list;
  return list;
}
}  // namespace

void UICamera::OnEnable() { UICameras().push_back(this); }
void UICamera::OnDisable() { std::erase(UICameras(), this); }

// Goes in order of enabling and passes over a UICamera whose object has no Camera.
engine::Camera* UICamera::uiCamera() {
  for (UICamera* c : UICameras())
    if (engine::Camera* cam = c->GetComponent<engine::Camera>()) return cam;
  return nullptr;
}

engine::GameObject* UICamera::Raycast(engine::Vector2 screenPoint) {
  const engine::Camera* camera = uiCamera();
  UIWidget* top = nullptr;
  // With >=, the later of two equal depths wins: of depths 3, 5 and 5 under the point, the last is
  // returned.
  for (UIWidget* w : UIWidget::ActiveWidgets())
    if ((!top || w->depth >= top->depth) && w->ContainsScreenPoint(screenPoint, camera)) top = w;
  return top ? top->gameObject() : nullptr;
}

void UICamera::Reset() {
  hoveredObject.Reset();
  currentTouch = nullptr;
  currentTouchID = -1;
}

}  // namespace uikit
