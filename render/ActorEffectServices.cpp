// The actors' effect services: the effect manager's weights, asset identities and weight-change
// notification, and the effect control of an effect object.
#include "engine/core/GameObject.h"
#include "render/EffectControl.h"
#include "render/EffectManager.h"
#include "world/ActorServices.h"

namespace {

// Null, a dead object and an object without an effect control all come back as null, so the
// entries below need a single check.
Kestra::EffectControl* ControlOf(engine::GameObject* go) {
  return go && go->IsAlive() ? go->GetComponent<Kestra::EffectControl>() : nullptr;
}

}  // namespace

// Each entry looks the manager up when it is called and keeps no pointer to it, so the table can
// be filled before a manager exists. Without a manager the weights are 0, the asset identity is a
// default one and the calls that return nothing do nothing.
KESTRA_REGISTRATION_STEP {
  Kestra::ActorServices& s = Kestra::ActorServices::Get();
  s.effectWeight = [](int id) {
    Velk::EffectManager* m = Velk::EffectManager::Singleton();
    return m ? m->getEffWidget(id) : 0;
  };
  s.currentEffectWeight = [] {
    Velk::EffectManager* m = Velk::EffectManager::Singleton();
    return m ? m->Widget() : 0;
  };
  s.effectAssetId = [](int id) {
    Velk::EffectManager* m = Velk::EffectManager::Singleton();
    return m ? m->AssetId(id) : Kestra::AssetID();
  };
  s.addEffectWeightChanged = [](std::function<void()> fn) -> uint64_t {
    Velk::EffectManager* m = Velk::EffectManager::Singleton();
    // Without a manager nothing is subscribed and the callback is dropped; the 0 then names no
    // subscription.
    return m ? m->AddWidgetChanged(std::move(fn)) : 0;
  };
  s.removeEffectWeightChanged = [](uint64_t id) {
    if (Velk::EffectManager* m = Velk::EffectManager::Singleton()) m->RemoveWidgetChanged(id);
  };
  s.hasEffectControl = [](engine::GameObject* go) { return ControlOf(go) != nullptr; };
  s.resetEffect = [](engine::GameObject* go) {
    if (Kestra::EffectControl* c = ControlOf(go)) c->Reset();
  };
  s.playEffect = [](engine::GameObject* go) {
    if (Kestra::EffectControl* c = ControlOf(go)) c->Play();
  };
  s.addEffectFinish = [](engine::GameObject* go, std::function<void()> fn) {
    // The handle that Add returns is dropped, so a callback added here stays until the control
    // raises FinishEvent and clears it.
    if (Kestra::EffectControl* c = ControlOf(go)) c->FinishEvent.Add(std::move(fn));
  };
}
