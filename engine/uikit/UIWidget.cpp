/*
 * Registers the widget types with their fields, keeps the list of enabled widgets and tests screen
 * points against a widget's box. Enabling and disabling a widget edits one list shared by the
 * process, which ActiveWidgets exposes by reference, so a loop over it must allow for widgets
 * being switched on or off meanwhile.
 */
#include "engine/uikit/UIWidget.h"

#include <algorithm>

#include "engine/core/EnabledList.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"

namespace uikit {

const UISpriteData* UISprite::GetAtlasSprite() const {
  const UIAtlas* a = atlas.Get();
  return a ? a->GetSprite(spriteName) : nullptr;
}

void UISprite::MakePixelPerfect() {
  const UISpriteData* sp = GetAtlasSprite();
  if (!sp) return;
  // The padding is added back so that frames trimmed by different amounts keep one size: a 60 wide
  // picture with 2 left and 2 right gives 64.
  width = sp->width + sp->paddingLeft + sp->paddingRight;
  height = sp->height + sp->paddingTop + sp->paddingBottom;
}

KESTRA_REGISTER_TYPE(UIWidget, "UIWidget", "ScriptBehaviour") {
  type.Field("color", &UIWidget::color);
  type.Field("depth", &UIWidget::depth);
  type.Field("width", &UIWidget::width);
  type.Field("height", &UIWidget::height);
  // The base has no texture field to point at, so only the name is listed; UITexture registers a
  // real field under it.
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
  type.Methods({"MakePixelPerfect"});
}

namespace {
// A function-local static is built on first use, so the list exists however early a widget asks
// for it.
engine::EnabledList<UIWidget>& Widgets() {
  static engine::EnabledList<UIWidget> widgets;
  return widgets;
}
}  // namespace

const std::vector<UIWidget*>& UIWidget::ActiveWidgets() { return Widgets().items(); }

void UIWidget::OnEnable() { Widgets().Add(this, listed_); }

void UIWidget::OnDisable() { Widgets().Remove(this, listed_); }

// Takes the widget off the list on destruction too, so no dangling pointer stays there.
void UIWidget::OnDestroy() { OnDisable(); }

bool UIWidget::ContainsScreenPoint(engine::Vector2 p, const engine::Camera* camera) const {
  // One walk up the tree for the four corners.
  const engine::Matrix4x4 m = transform()->localToWorldMatrix();
  const float hw = width * 0.5f, hh = height * 0.5f;
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    // Bit 0 of i picks the right side and bit 1 the top, so 0 to 3 visit all four corners.
    engine::Vector3 c(m * engine::Vector4(i & 1 ? hw : -hw, i & 2 ? hh : -hh, 0, 1.0f));
    if (camera) c = camera->WorldToScreenPoint(c);
    minX = i ? std::min(minX, c.x) : c.x;
    maxX = i ? std::max(maxX, c.x) : c.x;
    minY = i ? std::min(minY, c.y) : c.y;
    maxY = i ? std::max(maxY, c.y) : c.y;
  }
  // The test uses the upright rectangle around the corners, edges included: a 100 by 100 widget
  // turned by 45 degrees is hit up to about 70.7 from its centre along each axis.
  return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY;
}

}  // namespace uikit
