#pragma once
// The looper: a component that raises the scripts' per-frame events from the state it is given, by calling
// the script globals "Update" (deltaTime, unscaledDeltaTime), "LateUpdate" () and "FixedUpdate"
// (fixedDeltaTime) when they are defined. An error in one is logged with its traceback; the frame goes on.
#include <memory>

#include "engine/core/Component.h"

namespace engine {

class LuaState;
struct LuaCore;

class LuaLooper : public ScriptBehaviour {
 public:
  void SetState(LuaState* state);
  bool HasState() const;
  // Stops raising events at once and destroys the component at the end of the frame.
  void Destroy();

  void FixedUpdate() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  std::shared_ptr<LuaCore> core_;
};

}  // namespace engine
