#pragma once
// The screen UI toolkit's widgets: the base with its colour and texture, a texture widget, a label and a
// sprite of an atlas.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"
#include "engine/uikit/UIAtlas.h"

namespace engine {
class Camera;
}

namespace uikit {

class UIWidget : public engine::ScriptBehaviour {
 public:
  engine::Color color = engine::Color::white();
  int depth = 0;
  // Size in the widget's own units, centred on its object; what the toolkit's hit test takes.
  int width = 100;
  int height = 100;

  // The enabled widgets of active objects, in the order they were enabled.
  static const std::vector<UIWidget*>& ActiveWidgets();
  // Whether the screen point (pixels from the bottom left) lies inside the widget's box on the screen: its
  // corners through camera (the hit test passes UICamera::uiCamera, looked up once for all widgets), or
  // taken as pixels without one.
  bool ContainsScreenPoint(engine::Vector2 p, const engine::Camera* camera) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The texture the widget draws with; none for the base.
  virtual engine::Texture* mainTexture() const { return nullptr; }
  virtual void set_mainTexture(engine::Texture*) {}

 private:
  bool listed_ = false;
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

// One picture of an atlas, by name. Changing the name changes the picture (flip-book frames are a name per
// frame); MakePixelPerfect sizes the widget to the picture.
class UISprite : public UIWidget {
 public:
  engine::Ref<UIAtlas> atlas;
  std::string spriteName;

  engine::Texture* mainTexture() const override { return atlas ? atlas->texture() : nullptr; }
  // The atlas's record of spriteName; null without an atlas or with a name it lacks.
  const UISpriteData* GetAtlasSprite() const;
  // The size of the picture as packed, its trimmed padding included; nothing without a picture.
  void MakePixelPerfect();
};

}  // namespace uikit
