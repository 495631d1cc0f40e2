#pragma once
// The scripts' widget operations (Lua "DorvFramework.MeshUIWidgetFunction"): each takes the widget first and
// does nothing (getters: 0) for none or a widget whose object is gone.
#include "engine/math/Math.h"

namespace Pellux {
class MeshUIWidget;
}

namespace DorvFramework {

class MeshUIWidgetFunction {
 public:
  static void SetWidthAndHeight(Pellux::MeshUIWidget* widget, int width, int height);
  static int GetWidth(Pellux::MeshUIWidget* widget);
  static int GetHeight(Pellux::MeshUIWidget* widget);
  static void SetColor(Pellux::MeshUIWidget* widget, engine::Color color);
  static void SetPivot(Pellux::MeshUIWidget* widget, int pivot);
};

}  // namespace DorvFramework
