#include "engine/uikit/UIWidget.h"

#include "engine/core/TypeRegistry.h"

namespace uikit {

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

}  // namespace uikit
