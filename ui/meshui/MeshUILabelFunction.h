#pragma once
// The scripts' label operations (Lua "DorvFramework.MeshUILabelFunction"): each takes the label first and
// does nothing (the getter: 0) for none or a label whose object is gone. Truth values come as integers.
#include <string>

#include "engine/math/Math.h"

namespace Pellux {
class MeshUILabel;
}

namespace DorvFramework {

class MeshUILabelFunction {
 public:
  static void SetText(Pellux::MeshUILabel* label, const std::string& text);
  static void SetFontSize(Pellux::MeshUILabel* label, int fontSize);
  // The widget's colour.
  static void SetTextColor(Pellux::MeshUILabel* label, engine::Color color);
  // The width of the last layout: right after SetText still the previous text's.
  static float GetTextWidth(Pellux::MeshUILabel* label);
  static void SetGradientTop(Pellux::MeshUILabel* label, engine::Color color);
  static void SetGradientBottom(Pellux::MeshUILabel* label, engine::Color color);
  static void SetGradientActive(Pellux::MeshUILabel* label, int active);
};

}  // namespace DorvFramework
