#pragma once
// The scripts' widget operations (Lua "DorvFramework.MeshUIWidgetFunction"): each takes the widget first and
// does nothing (getters: 0) for none or a widget whose object is gone.
#include "engine/core/GameObject.h"
#include "engine/math/Math.h"

namespace Pellux {
class MeshUIWidget;
}

namespace DorvFramework {

// A widget (label, sprite) a script may still act on: there, and its scene object not destroyed; else null.
template <class W>
W* LiveWidget(W* widget) {
  if (!widget || !widget->IsAlive() || !widget->gameObject() || !widget->gameObject()->IsAlive()) return nullptr;
  return widget;
}

class MeshUIWidgetFunction {
 public:
  static void SetWidthAndHeight(Pellux::MeshUIWidget* widget, int width, int height);
  static int GetWidth(Pellux::MeshUIWidget* widget);
  static int GetHeight(Pellux::MeshUIWidget* widget);
  static void SetColor(Pellux::MeshUIWidget* widget, engine::Color color);
  static void SetPivot(Pellux::MeshUIWidget* widget, int pivot);
};

}  // namespace DorvFramework
