/*
 * Registers UIRoot by name, with manualHeight as its one field.
 */
#include "engine/uikit/UIRoot.h"

#include "engine/core/TypeRegistry.h"

namespace uikit {

KESTRA_REGISTER_TYPE(UIRoot, "UIRoot", "ScriptBehaviour") { type.Field("manualHeight", &UIRoot::manualHeight); }

}  // namespace uikit
