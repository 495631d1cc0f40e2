// The scripts' face of the label: its properties, the effect names, and the DorvFramework library over it.
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "ui/meshui/MeshUILabel.h"
#include "ui/meshui/MeshUILabelFunction.h"

namespace Pellux {

// After the widget base, whose members the label takes.
KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 11) {
  using T = MeshUILabel;
  // These strings are the names scripts use for the label's effects, and they cover every
  // enumerator of MeshUILabelLayout::Effect. A new effect needs its own line here as well as a
  // layer count in EffectLayers.
  engine::LuaEnum<T::Effect>(L, "Pellux.MeshUILabel.Effect")
      .Value("None", T::Effect::None)
      .Value("Shadow", T::Effect::Shadow)
      .Value("Outline", T::Effect::Outline)
      .Value("Outline8", T::Effect::Outline8);
  // Scripts write through the setters, not the public fields, because only the setters raise the
  // rebuild that makes a change visible. TextWidth has a getter alone, since the layout computes
  // it.
  engine::LuaClass<T>(L, "Pellux.MeshUILabel")
      .Base<MeshUIWidget>()
      .Property("Text", &T::Text, &T::SetText)
      .Property("Font", &T::Font, &T::SetFont)
      .Property("FontSize", &T::FontSize, &T::SetFontSize)
      .Property("EffectStyle", &T::EffectStyle, &T::SetEffectStyle)
      .Property("EffectColor", &T::EffectColor, &T::SetEffectColor)
      .Property("EffectDistance", &T::EffectDistance, &T::SetEffectDistance)
      .Property("Encoding", &T::Encoding, &T::SetEncoding)
      .Property("Gradient", &T::Gradient, &T::SetGradient)
      .Property("GradientTop", &T::GradientTop, &T::SetGradientTop)
      .Property("GradientBottom", &T::GradientBottom, &T::SetGradientBottom)
      .Property("TextWidth", &T::TextWidth);
  using F = DorvFramework::MeshUILabelFunction;
  // These take the label as their first argument and tolerate a dead one. SetGradientActive
  // expects an integer where the Gradient property above takes a bool.
  engine::LuaClass<F>(L, "DorvFramework.MeshUILabelFunction")
      .StaticMethod("SetText", &F::SetText)
      .StaticMethod("SetFontSize", &F::SetFontSize)
      .StaticMethod("SetTextColor", &F::SetTextColor)
      .StaticMethod("GetTextWidth", &F::GetTextWidth)
      .StaticMethod("SetGradientTop", &F::SetGradientTop)
      .StaticMethod("SetGradientBottom", &F::SetGradientBottom)
      .StaticMethod("SetGradientActive", &F::SetGradientActive);
}

}  // namespace Pellux
