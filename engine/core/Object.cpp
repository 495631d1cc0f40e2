/*
 * Gives each engine object its instance id, its life token and its place in the live count, and
 * routes destruction. The constructor takes a token from TokenSlabs; destruction clears its alive
 * flag, and the token returns to the free list only when the last LifeHandle lets go, which may be
 * long after the object's memory is gone. That is why tokens live outside the objects.
 */
#include "engine/core/Object.h"

#include <sanitizer/asan_interface.h>

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {
std::atomic<int> g_nextInstanceId{1};

// Life tokens, cut from slabs in the order objects are made; a freed token is poisoned until it is taken again.
class TokenSlabs {
 public:
  static TokenSlabs& Get() {
    static TokenSlabs* slabs = new TokenSlabs();  // never destroyed: tokens may go back during static teardown
    return *slabs;
  }
  LifeToken* Take() {
    std::lock_guard lock(mutex_);
    void* p;
    // Freed tokens are reused first, the latest one before the others; slab memory is kept for
    // good.
    if (!free_.empty()) {
      p = free_.back();
      free_.pop_back();
    } else {
      if (!slab_ || used_ == kPerSlab) {
        slab_ = static_cast<LifeToken*>(::operator new(sizeof(LifeToken) * kPerSlab));
        ASAN_POISON_MEMORY_REGION(slab_, sizeof(LifeToken) * kPerSlab);
        used_ = 0;
      }
      p = slab_ + used_++;
    }
    // Must come before the construction below, which writes to the token.
    ASAN_UNPOISON_MEMORY_REGION(p, sizeof(LifeToken));
    return new (p) LifeToken();
  }
  void Give(LifeToken* t) {
    t->~LifeToken();
    std::lock_guard lock(mutex_);
    ASAN_POISON_MEMORY_REGION(t, sizeof(LifeToken));
    free_.push_back(t);
  }

 private:
  static constexpr std::size_t kPerSlab = 4096;
  std::mutex mutex_;
  std::vector<LifeToken*> free_;
  LifeToken* slab_ = nullptr;
  std::size_t used_ = 0;
};

}  // namespace

LifeHandle LifeHandle::Make() {
  LifeHandle h;
  h.t_ = TokenSlabs::Get().Take();
  return h;
}

void LifeHandle::Free(LifeToken* t) noexcept { TokenSlabs::Get().Give(t); }

namespace {
std::atomic<long long> g_liveObjects{0};
}  // namespace

Object::Object() : life_(LifeHandle::Make()), instanceId_(g_nextInstanceId++) {
  g_liveObjects.fetch_add(1, std::memory_order_relaxed);
}
Object::Object(std::string name) : Object() { name_ = std::move(name); }
Object::~Object() {
  // Also covers objects freed without a Kill. Refs still holding the token read it as dead from
  // here on.
  life_->alive = false;
  g_liveObjects.fetch_sub(1, std::memory_order_relaxed);
}

long long Object::LiveCount() { return g_liveObjects.load(std::memory_order_relaxed); }

const TypeInfo* Object::GetType() const { return TypeRegistry::Get().FindByCpp(typeid(*this)); }

const char* Object::TypeName() const {
  const TypeInfo* t = GetType();
  return t ? t->name.c_str() : "Object";
}

void Object::DestroyNow() { Kill(); }

void Object::Destroy(Object* obj, float delaySeconds) {
  if (!obj || !obj->IsAlive()) return;
  // Only game objects and components wait for the engine. For anything else, or with no current
  // engine, delaySeconds has no effect and the object is torn down now.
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
  // A component stands for its game object; other kinds of object are left alone.
  if (!go)
    if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject();
  if (!go) return;
  Engine::Get().sceneHost().MoveToDontDestroyOnLoad(go);
}

}  // namespace engine
