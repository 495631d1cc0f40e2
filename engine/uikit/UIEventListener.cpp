#include "engine/uikit/UIEventListener.h"

#include "engine/core/TypeRegistry.h"

namespace uikit {

KESTRA_REGISTER_TYPE(UIEventListener, "UIEventListener", "ScriptBehaviour") {
  type.Members({"onClick", "onDoubleClick", "onPress", "onDrag"});
  type.Methods({"Get"});
}

UIEventListener* UIEventListener::Get(engine::GameObject* go) {
  if (!go || !go->IsAlive()) return nullptr;
  if (auto* l = go->GetComponent<UIEventListener>()) return l;
  return go->AddComponent<UIEventListener>();
}

// The object goes to the callbacks as a Ref: a callback that destroys it leaves null for the later ones.
void UIEventListener::OnClick() {
  engine::Ref<engine::GameObject> go(gameObject());
  onClick.Invoke(go);
}

void UIEventListener::OnDoubleClick() {
  engine::Ref<engine::GameObject> go(gameObject());
  onDoubleClick.Invoke(go);
}

void UIEventListener::OnPress(bool isPressed) {
  engine::Ref<engine::GameObject> go(gameObject());
  onPress.Invoke(go, isPressed);
}

void UIEventListener::OnDrag(engine::Vector2 delta) {
  engine::Ref<engine::GameObject> go(gameObject());
  onDrag.Invoke(go, delta);
}

}  // namespace uikit
