// Feeds arbitrary text to the atlas record reader, with any texture reference finding a 64 x 32 texture:
// a record either reads, with every sprite found by its name inside the texture and its borders inside the
// sprite, or is refused with a reason.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/core/Debug.h"
#include "engine/core/JsonText.h"
#include "engine/uikit/UIAtlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::Texture2D* texture = [] {
    engine::Debug::SetConsoleOutput(false);
    static engine::Texture2D t(64, 32);
    return &t;
  }();
  nlohmann::json j;
  if (!engine::ParseJsonText({reinterpret_cast<const char*>(data), size}, j) || !j.is_object()) return 0;
  engine::FieldReader reader;
  reader.assets = [](const std::string&, const std::string&, const engine::TypeInfo*) -> engine::Object* {
    return texture;
  };
  engine::DataAssetBuild build{j, reader, size > 0 && data[0] == ' '};
  std::unique_ptr<uikit::UIAtlas> atlas = uikit::ReadAtlas(build);
  if (!atlas) {
    if (build.error.empty()) std::abort();
    return 0;
  }
  for (const uikit::UISpriteData& s : atlas->spriteList()) {
    if (atlas->GetSprite(s.name) != &s) std::abort();
    if (atlas->texture() && (s.x + s.width > 64 || s.y + s.height > 32)) std::abort();
    if (s.borderLeft + s.borderRight > s.width || s.borderTop + s.borderBottom > s.height) std::abort();
  }
  if (atlas->spriteMaterial()->mainTexture() != atlas->texture()) std::abort();
  return 0;
}
