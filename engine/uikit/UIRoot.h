#pragma once
// The top object of a screen UI: its cameras and panels hang below it.
#include "engine/core/Component.h"

namespace uikit {

class UIRoot : public engine::ScriptBehaviour {
 public:
  // Pixel height the UI is laid out for.
  int manualHeight = 720;
};

}  // namespace uikit
