#pragma once
// What the core services need of the Lua state owner. The script layer registers its owner here when the
// state starts and clears it when the state closes, so core never includes the script layer.
#include <string>
#include <variant>
#include <vector>

#include "engine/math/Math.h"

namespace Kestra {

using ScriptArg = std::variant<std::string, double, bool, engine::Vector2>;

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // Whether a function exists under a plain or dotted global name.
  virtual bool HasFunction(const std::string& name) = 0;
  // The same through the owner's own lookup, which reports a miss as it does for any caller.
  virtual bool FindFunction(const std::string& name) { return HasFunction(name); }
  // Calls it with the arguments; false when it is missing or failed (the failure is logged by the host).
  virtual bool CallFunction(const std::string& name, const std::vector<ScriptArg>& args) = 0;
  // A full collection of the script heap.
  virtual void CollectGarbage() = 0;

  static ScriptHost* Current();
  static void Set(ScriptHost* host);
};

}  // namespace Kestra
