#pragma once
// The screen UI toolkit's widgets: the base with its colour and texture, a texture widget and a label.
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"

namespace uikit {

class UIWidget : public engine::ScriptBehaviour {
 public:
  engine::Color color = engine::Color::white();
  int depth = 0;

  // The texture the widget draws with; none for the base.
  virtual engine::Texture* mainTexture() const { return nullptr; }
  virtual void set_mainTexture(engine::Texture*) {}
};

class UITexture : public UIWidget {
 public:
  engine::Texture* mainTexture() const override { return texture.Get(); }
  void set_mainTexture(engine::Texture* t) override { texture = engine::Ref<engine::Texture>(t); }

  engine::Ref<engine::Texture> texture;
};

class UILabel : public UIWidget {
 public:
  std::string text;
  // The dynamic font, when the label uses one.
  engine::Ref<engine::Font> trueTypeFont;
  int fontSize = 16;
};

}  // namespace uikit
