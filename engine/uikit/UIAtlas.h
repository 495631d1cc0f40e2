#pragma once
// The screen UI toolkit's texture atlases: one texture holding many small pictures (sprites), the material
// they draw with, and a record per sprite of where it lies and how it slices. Bundles hold an atlas as its
// record (kind "atlas") beside its packed texture; kestra-bundle packs both from images (docs/bundle-format.md).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace engine {
struct DataAssetBuild;
}

namespace uikit {

// A sprite of an atlas, in atlas pixels; y counts down from the top of the texture.
struct UISpriteData {
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;
  int borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
  // Transparent pixels trimmed off the picture when it was packed, on each side.
  int paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;

  bool hasBorder() const { return (borderLeft | borderRight | borderTop | borderBottom) != 0; }
  bool hasPadding() const { return (paddingLeft | paddingRight | paddingTop | paddingBottom) != 0; }
};

class UIAtlas : public engine::Object {
 public:
  UIAtlas();
  ~UIAtlas() override;

  engine::Texture2D* texture() const { return texture_.Get(); }
  void set_texture(engine::Texture2D* t);
  // The material the atlas's sprites draw with: made by the atlas from its shader (found by name when first
  // asked for, so a shader bundle may load after the atlas), with the atlas texture as its main texture.
  engine::Material* spriteMaterial() const;
  const std::string& shaderName() const { return shaderName_; }
  void set_shaderName(std::string name) { shaderName_ = std::move(name); }

  // From atlas pixel coordinates to texture pixels (1, 1 unless the texture was scaled after packing).
  engine::Vector2 textureFileScale{1, 1};
  // The size of an atlas pixel in widget units.
  float pixelSize = 1;

  // The record of that name; null for an unknown name.
  const UISpriteData* GetSprite(const std::string& name) const;
  const std::vector<UISpriteData>& spriteList() const { return sprites_; }
  std::vector<std::string> GetListOfSprites() const;
  // Adds a record; false (nothing changed) when the name is empty or taken.
  bool AddSprite(UISpriteData sprite);

 private:
  engine::Ref<engine::Texture2D> texture_;
  std::string shaderName_;
  mutable std::unique_ptr<engine::Material> material_;  // made on first use
  std::vector<UISpriteData> sprites_;
  std::unordered_map<std::string, size_t> index_;
};

// Reads an atlas record (bundle kind "atlas"); null with the reason and its JSON pointer in build when the
// record is malformed. Sprites must lie inside the texture and their borders inside the sprite.
std::unique_ptr<UIAtlas> ReadAtlas(engine::DataAssetBuild& build);

// The record's JSON for an atlas whose texture is the asset textureAsset of bundle (what kestra-bundle writes).
std::string WriteAtlasRecord(const UIAtlas& atlas, const std::string& bundle, const std::string& textureAsset);

}  // namespace uikit
