#pragma once
// The screen UI toolkit's callback types for per-object events.
#include <functional>

#include "engine/math/Math.h"

namespace engine {
class GameObject;
}

namespace uikit {

using VoidDelegate = std::function<void(engine::GameObject* go)>;
using BoolDelegate = std::function<void(engine::GameObject* go, bool state)>;
using VectorDelegate = std::function<void(engine::GameObject* go, engine::Vector2 delta)>;

}  // namespace uikit
