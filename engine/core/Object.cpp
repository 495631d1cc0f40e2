#include "engine/core/Object.h"

#include <atomic>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/scene/SceneManager.h"

namespace engine {

namespace {
std::atomic<int> g_nextInstanceId{1};
}

Object::Object() : life_(std::make_shared<LifeToken>()), instanceId_(g_nextInstanceId++) {}
Object::Object(std::string name) : Object() { name_ = std::move(name); }
Object::~Object() { life_->alive = false; }

const TypeInfo* Object::GetType() const { return TypeRegistry::Get().FindByCpp(typeid(*this)); }

const char* Object::TypeName() const {
  const TypeInfo* t = GetType();
  return t ? t->name.c_str() : "Object";
}

void Object::DestroyNow() { Kill(); }

void Object::Destroy(Object* obj, float delaySeconds) {
  if (!obj || !obj->IsAlive()) return;
  if (auto* e = Engine::Current(); e && (dynamic_cast<GameObject*>(obj) || dynamic_cast<Component*>(obj))) {
    e->DestroyLater(obj, delaySeconds);
    return;
  }
  obj->DestroyNow();
}

void Object::DestroyImmediate(Object* obj) {
  if (!obj || !obj->IsAlive()) return;
  obj->DestroyNow();
}

void Object::DontDestroyOnLoad(Object* obj) {
  if (!obj || !obj->IsAlive() || !Engine::Current()) return;
  GameObject* go = dynamic_cast<GameObject*>(obj);
  if (!go)
    if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject();
  if (!go) return;
  Engine::Get().scenes().MoveToDontDestroyOnLoad(go);
}

}  // namespace engine
