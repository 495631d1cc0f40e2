#include "script/LuaUIEventFuncs.h"

#include "engine/core/TypeRegistry.h"

namespace {
// The callbacks hold the object as a Ref: once it is destroyed the script gets nil, never a dead object.
uikit::VoidDelegate ClickTo(engine::LuaFunctionRef fn, engine::GameObject* obj) {
  return [fn = std::move(fn), ref = engine::Ref<engine::GameObject>(obj)](engine::GameObject*) { fn.Call(ref); };
}
uikit::BoolDelegate PressTo(engine::LuaFunctionRef fn, engine::GameObject* obj) {
  return [fn = std::move(fn), ref = engine::Ref<engine::GameObject>(obj)](engine::GameObject*, bool pressed) {
    fn.Call(ref, pressed);
  };
}
uikit::VectorDelegate DragTo(engine::LuaFunctionRef fn, engine::GameObject* obj) {
  return [fn = std::move(fn), ref = engine::Ref<engine::GameObject>(obj)](engine::GameObject*, engine::Vector2 delta) {
    fn.Call(ref, delta);
  };
}
}  // namespace

namespace Velk {

KESTRA_REGISTER_TYPE(LuaUIEventFuncs, "Velk.LuaUIEventFuncs", "ScriptBehaviour") {
  type.Field("NeedClick", &LuaUIEventFuncs::NeedClick);
  type.Field("NeedPress", &LuaUIEventFuncs::NeedPress);
  type.Field("NeedDrag", &LuaUIEventFuncs::NeedDrag);
  type.Methods({"registerLuaEvent", "AddClickEvent", "SetClickEvent", "AddPressEvent", "AddDragEvent",
                "ClearLuaEvent"});
}


uikit::UIEventListener* LuaUIEventFuncs::Listener() {
  if (!eveListener) eveListener = engine::Ref<uikit::UIEventListener>(uikit::UIEventListener::Get(gameObject()));
  return eveListener.Get();
}

void LuaUIEventFuncs::registerLuaEvent(engine::GameObject* handle, engine::LuaFunctionRef click,
                                       engine::LuaFunctionRef press, engine::LuaFunctionRef drag) {
  if (!handle || !handle->IsAlive()) return;
  uikit::UIEventListener* l = Listener();
  if (!l) return;
  if (NeedClick && click)
    l->onClick.Add(ClickTo(std::move(click), handle));
  else
    l->onClick.Clear();
  if (NeedPress && press)
    l->onPress.Add(PressTo(std::move(press), handle));
  else
    l->onPress.Clear();
  if (NeedDrag && drag)
    l->onDrag.Add(DragTo(std::move(drag), handle));
  else
    l->onDrag.Clear();
}

void LuaUIEventFuncs::AddClickEvent(uikit::VoidDelegate callback) {
  if (!NeedClick) return;
  if (auto* l = Listener()) l->onClick.Add(std::move(callback));
}

void LuaUIEventFuncs::SetClickEvent(uikit::VoidDelegate callback) {
  if (!NeedClick) return;
  if (auto* l = Listener()) l->onClick.Set(std::move(callback));
}

void LuaUIEventFuncs::AddPressEvent(uikit::BoolDelegate callback) {
  if (!NeedPress) return;
  if (auto* l = Listener()) l->onPress.Add(std::move(callback));
}

void LuaUIEventFuncs::AddDragEvent(uikit::VectorDelegate callback) {
  if (!NeedDrag) return;
  if (auto* l = Listener()) l->onDrag.Add(std::move(callback));
}

void LuaUIEventFuncs::ClearLuaEvent() {
  if (uikit::UIEventListener* l = eveListener.Get()) {
    l->onClick.Clear();
    l->onDrag.Clear();
    l->onPress.Clear();
  }
}

}  // namespace Velk

namespace DorvFramework {

using Velk::LuaUIEventFuncs;

namespace {
LuaUIEventFuncs* FuncsOn(engine::GameObject* go) {
  return go && go->IsAlive() ? go->GetComponent<LuaUIEventFuncs>() : nullptr;
}
}  // namespace

void LuaUIEventFuncsFunction::RegisterLuaEvent(LuaUIEventFuncs* c, engine::LuaFunctionRef click,
                                               engine::LuaFunctionRef press, engine::LuaFunctionRef drag) {
  if (c) c->registerLuaEvent(c->gameObject(), std::move(click), std::move(press), std::move(drag));
}

void LuaUIEventFuncsFunction::SetNeedClick(LuaUIEventFuncs* c, int need) {
  if (c) c->NeedClick = need != 0;
}
void LuaUIEventFuncsFunction::SetNeedPress(LuaUIEventFuncs* c, int need) {
  if (c) c->NeedPress = need != 0;
}
void LuaUIEventFuncsFunction::SetNeedDrag(LuaUIEventFuncs* c, int need) {
  if (c) c->NeedDrag = need != 0;
}

void LuaUIEventFuncsFunction::AddClickEvent(LuaUIEventFuncs* c, engine::LuaFunctionRef fn) {
  if (c) c->AddClickEvent(ClickTo(std::move(fn), c->gameObject()));
}
void LuaUIEventFuncsFunction::AddPressEvent(LuaUIEventFuncs* c, engine::LuaFunctionRef fn) {
  if (c) c->AddPressEvent(PressTo(std::move(fn), c->gameObject()));
}
void LuaUIEventFuncsFunction::AddDragEvent(LuaUIEventFuncs* c, engine::LuaFunctionRef fn) {
  if (c) c->AddDragEvent(DragTo(std::move(fn), c->gameObject()));
}

void LuaUIEventFuncsFunction::AddClickEventByObj(engine::GameObject* go, engine::LuaFunctionRef fn) {
  if (auto* c = FuncsOn(go)) c->AddClickEvent(ClickTo(std::move(fn), go));
}
void LuaUIEventFuncsFunction::AddPressEventByObj(engine::GameObject* go, engine::LuaFunctionRef fn) {
  if (auto* c = FuncsOn(go)) c->AddPressEvent(PressTo(std::move(fn), go));
}
void LuaUIEventFuncsFunction::AddDragEventByObj(engine::GameObject* go, engine::LuaFunctionRef fn) {
  if (auto* c = FuncsOn(go)) c->AddDragEvent(DragTo(std::move(fn), go));
}
void LuaUIEventFuncsFunction::SetClickEventByObj(engine::GameObject* go, engine::LuaFunctionRef fn) {
  if (auto* c = FuncsOn(go)) c->SetClickEvent(ClickTo(std::move(fn), go));
}

void LuaUIEventFuncsFunction::ClearLuaEvent(LuaUIEventFuncs* c) {
  if (c) c->ClearLuaEvent();
}

}  // namespace DorvFramework
