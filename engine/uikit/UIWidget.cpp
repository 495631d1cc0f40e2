#include "engine/uikit/UIWidget.h"

#include "engine/core/TypeRegistry.h"

namespace uikit {

const UISpriteData* UISprite::GetAtlasSprite() const {
  const UIAtlas* a = atlas.Get();
  return a ? a->GetSprite(spriteName) : nullptr;
}

void UISprite::MakePixelPerfect() {
  const UISpriteData* sp = GetAtlasSprite();
  if (!sp) return;
  width = sp->width + sp->paddingLeft + sp->paddingRight;
  height = sp->height + sp->paddingTop + sp->paddingBottom;
}

KESTRA_REGISTER_TYPE(UIWidget, "UIWidget", "ScriptBehaviour") {
  type.Field("color", &UIWidget::color);
  type.Field("depth", &UIWidget::depth);
  type.Members({"mainTexture"});
}
KESTRA_REGISTER_TYPE(UITexture, "UITexture", "UIWidget") { type.Field("mainTexture", &UITexture::texture); }
KESTRA_REGISTER_TYPE(UILabel, "UILabel", "UIWidget") {
  type.Field("text", &UILabel::text);
  type.Field("trueTypeFont", &UILabel::trueTypeFont);
  type.Field("fontSize", &UILabel::fontSize);
}

KESTRA_REGISTER_TYPE(UISprite, "UISprite", "UIWidget") {
  type.Field("atlas", &UISprite::atlas);
  type.Field("spriteName", &UISprite::spriteName);
  type.Field("width", &UISprite::width);
  type.Field("height", &UISprite::height);
  type.Methods({"MakePixelPerfect"});
}

}  // namespace uikit
