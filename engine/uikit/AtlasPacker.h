#pragma once
// Packs pictures into one atlas texture: shelves of sprites, tallest first, in the smallest power-of-two
// texture that holds them, a gap of spacing pixels between neighbours so that sampling one never bleeds into
// the next. kestra-bundle builds atlases with it from an atlas description (docs/bundle-format.md).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/uikit/UIAtlas.h"

namespace uikit {

struct AtlasPlace {
  int x = 0, y = 0;  // top-left corner, y counted down from the top
};

// Places the rectangles (width, height) in a width x height texture, both powers of two up to maxSize;
// false when they do not fit.
bool PackShelves(const std::vector<std::pair<int, int>>& sizes, int spacing, int maxSize, int& width, int& height,
                 std::vector<AtlasPlace>& places);

struct AtlasPicture {
  UISpriteData sprite;  // name, borders and paddings; the packer sets the rectangle
  const engine::Texture2D* image = nullptr;
};

// Packs the pictures into a new transparent texture and adds their records to atlas in the given order;
// null with the reason when they do not fit in maxSize.
std::unique_ptr<engine::Texture2D> PackAtlas(const std::vector<AtlasPicture>& pictures, int spacing, int maxSize,
                                             UIAtlas& atlas, std::string& error);

// Builds an atlas from its description (the JSON of a ".atlas.json" file at path file): the packed texture's
// PNG bytes and the record, whose texture is the asset textureAsset of bundle. False with the faults added
// to contentErrors, each "FILE:LINE:COLUMN: message". The shape of BundleBuildOptions::atlasBuilder.
bool BuildAtlasFromDescription(const std::string& file, const std::vector<uint8_t>& description,
                               const std::string& bundle, const std::string& textureAsset,
                               std::vector<uint8_t>& record, std::vector<uint8_t>& png,
                               std::vector<std::string>& contentErrors);

}  // namespace uikit
