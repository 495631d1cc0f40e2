/*
 * Forwards the engine's fixed, frame and late steps to the script globals of the same names, with
 * the times two of them take. SetState keeps the state's shared core, and the three hooks go
 * through Raise, which does nothing without a core or once its raw state is null. Destroy and
 * OnDestroy drop the core, which ends the forwarding.
 */
#include "engine/lua/LuaLooper.h"

#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/lua/LuaApi.h"
#include "engine/lua/LuaState.h"

namespace engine {

KESTRA_REGISTER_TYPE(LuaLooper, "LuaLooper", "ScriptBehaviour") {}

namespace {
constexpr LuaGlobalDoc kLooperHooks[] = {
    {LuaGlobalDoc::Kind::Hook, "Update", "(deltaTime: number, unscaledDeltaTime: number)",
     "called every frame once the looper runs, when the scripts define it", "Hooks"},
    {LuaGlobalDoc::Kind::Hook, "LateUpdate", "()", "called every frame after the updates", "Hooks"},
    {LuaGlobalDoc::Kind::Hook, "FixedUpdate", "(fixedDeltaTime: number)", "called every fixed step", "Hooks"},
};
KESTRA_LUA_GLOBALS(kLooperHooks);

template <class... A>
void Raise(const std::shared_ptr<LuaCore>& core, const char* name, A... args) {
  // No stack check here: a script may close its own state in the call (the close happens as the call ends).
  if (core && core->L) LuaCallFunction(core.get(), name, false, name, args...);
}
}  // namespace

// A null state detaches the looper, after which the hooks do nothing.
void LuaLooper::SetState(LuaState* state) { core_ = state ? state->core() : nullptr; }
bool LuaLooper::HasState() const { return core_ && core_->L; }

void LuaLooper::Destroy() {
  // Dropped first, so that no hook reaches the scripts while the component waits for its
  // destruction.
  core_.reset();
  Object::Destroy(this);
}

void LuaLooper::FixedUpdate() { Raise(core_, "FixedUpdate", Time::fixedDeltaTime()); }
void LuaLooper::Update() { Raise(core_, "Update", Time::deltaTime(), Time::unscaledDeltaTime()); }
void LuaLooper::LateUpdate() { Raise(core_, "LateUpdate"); }
void LuaLooper::OnDestroy() { core_.reset(); }

}  // namespace engine
