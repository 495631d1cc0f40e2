// The screen UI toolkit as scripts see it.
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "engine/uikit/UICamera.h"
#include "engine/uikit/UIEventListener.h"
#include "engine/uikit/UIRoot.h"
#include "engine/uikit/UIWidget.h"

namespace uikit {
namespace {
// The accessors called here are virtual, so the one pair bound on UIWidget serves derived widgets
// as well: a UITexture reads and stores its own texture, while the plain base reads null and
// ignores a write.
engine::Texture* MainTexture(UIWidget* w) { return w->mainTexture(); }
void SetMainTexture(UIWidget* w, engine::Texture* t) { w->set_mainTexture(t); }
// The label holds its font as a Ref, so this pair converts to and from the plain pointer that
// scripts exchange.
engine::Font* LabelFont(UILabel* l) { return l->trueTypeFont.Get(); }
void SetLabelFont(UILabel* l, engine::Font* f) { l->trueTypeFont = engine::Ref<engine::Font>(f); }
int CurrentTouchID() { return UICamera::currentTouchID; }

// A slot reads as one callback that calls what it holds now (nil when empty); assigning one replaces
// what it holds, nil empties it.
template <EventSlot<VoidDelegate> UIEventListener::*Slot>
VoidDelegate GetVoid(UIEventListener* l) {
  if ((l->*Slot).empty()) return {};
  // The lambda holds a copy of the slot, so callbacks added later do not reach a delegate already
  // read, and assigning that delegate back to the slot cannot make it call itself without end.
  // Wrapping go in a Ref lets Invoke read it afresh for each callback, so later ones get null once
  // it is destroyed.
  return [calls = l->*Slot](engine::GameObject* go) { calls.Invoke(engine::Ref<engine::GameObject>(go)); };
}
// Assigning from a script also drops callbacks that C++ code put in the slot with Add.
template <EventSlot<VoidDelegate> UIEventListener::*Slot>
void SetVoid(UIEventListener* l, VoidDelegate f) {
  (l->*Slot).Set(std::move(f));
}
BoolDelegate GetPress(UIEventListener* l) {
  if (l->onPress.empty()) return {};
  // As in GetVoid, the slot is copied; state is a plain value, so each callback gets the same one.
  return [calls = l->onPress](engine::GameObject* go, bool state) {
    calls.Invoke(engine::Ref<engine::GameObject>(go), state);
  };
}
void SetPress(UIEventListener* l, BoolDelegate f) { l->onPress.Set(std::move(f)); }
VectorDelegate GetDrag(UIEventListener* l) {
  if (l->onDrag.empty()) return {};
  return [calls = l->onDrag](engine::GameObject* go, engine::Vector2 delta) {
    calls.Invoke(engine::Ref<engine::GameObject>(go), delta);
  };
}
void SetDrag(UIEventListener* l, VectorDelegate f) { l->onDrag.Set(std::move(f)); }
}  // namespace

// UIWidget is bound before UITexture and UILabel, which name it as their base.
KESTRA_LUA_BINDING(engine::LuaBinder::kEngineClasses + 1) {
  using engine::LuaClass;
  LuaClass<UIRoot>(L, "UIRoot").Base<engine::ScriptBehaviour>().Field("manualHeight", &UIRoot::manualHeight);
  LuaClass<UIWidget>(L, "UIWidget")
      .Base<engine::ScriptBehaviour>()
      .Field("color", &UIWidget::color)
      .Field("depth", &UIWidget::depth)
      .Property("mainTexture", &MainTexture, &SetMainTexture);
  LuaClass<UITexture>(L, "UITexture").Base<UIWidget>();
  LuaClass<UILabel>(L, "UILabel")
      .Base<UIWidget>()
      .Field("text", &UILabel::text)
      .Field("fontSize", &UILabel::fontSize)
      .Property("trueTypeFont", &LabelFont, &SetLabelFont);
  LuaClass<UICamera>(L, "UICamera")
      .Base<engine::ScriptBehaviour>()
      .StaticProperty("hoveredObject", &UICamera::GetHoveredObject, &UICamera::SetHoveredObject)
      .StaticProperty("currentTouchID", &CurrentTouchID);
  LuaClass<UIEventListener>(L, "UIEventListener")
      .Base<engine::ScriptBehaviour>()
      .StaticMethod("Get", &UIEventListener::Get)
      .Property("onClick", &GetVoid<&UIEventListener::onClick>, &SetVoid<&UIEventListener::onClick>)
      .Property("onDoubleClick", &GetVoid<&UIEventListener::onDoubleClick>, &SetVoid<&UIEventListener::onDoubleClick>)
      .Property("onPress", &GetPress, &SetPress)
      .Property("onDrag", &GetDrag, &SetDrag);
}

}  // namespace uikit
