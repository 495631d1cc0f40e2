#pragma once
// CPU textures: a render target that cameras draw into and a readable 2D texture. Pixels are stored
// row by row from the bottom row up, as the engine's texture coordinates run.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

enum class TextureFormat { RGBA32, ARGB32, RGB24 };
// How coordinates outside 0..1 sample: the texture again, or its edge pixels.
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };

constexpr int kMaxTextureSide = 16384;
// The most pixels an image may declare (4096 x 4096, 64 MB decoded): the decoder's memory follows the
// header, so a few bytes could otherwise ask for gigabytes.
constexpr int64_t kMaxTexturePixels = int64_t{4096} * 4096;

class Texture : public Object {
 public:
  int width() const { return width_; }
  int height() const { return height_; }
  TextureWrapMode wrapMode = TextureWrapMode::Repeat;

 protected:
  int width_ = 0;
  int height_ = 0;
};

class RenderTexture final : public Texture {
 public:
  RenderTexture(int width, int height, int depth = 24);
  int depth() const { return depth_; }
  std::vector<Color32>& pixels() { return pixels_; }
  const std::vector<Color32>& pixels() const { return pixels_; }

  // The target that ReadPixels reads from; null for the screen.
  static RenderTexture* active();
  static void set_active(RenderTexture* rt);

 private:
  int depth_;
  std::vector<Color32> pixels_;
};

class Texture2D final : public Texture {
 public:
  Texture2D() : Texture2D(0, 0) {}
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true);
  // Decodes PNG or JPEG bytes into the texture; false (the texture unchanged) with the reason when they are of
  // another format, declare more than kMaxTexturePixels, are cut short, have a damaged PNG header chunk or
  // don't decode.
  bool LoadImage(const std::vector<uint8_t>& encoded, std::string* error = nullptr);
  TextureFormat format() const { return format_; }
  bool mipmap() const { return mipChain_; }

  Color32 GetPixel(int x, int y) const;
  Color32 GetPixel32(int x, int y) const { return GetPixel(x, y); }
  void SetPixel(int x, int y, Color32 c);
  const std::vector<Color32>& pixels() const { return pixels_; }
  // Copies the rectangle of the active render target to (destX, destY); false (logged) with no target.
  bool ReadPixels(const Rect& source, int destX, int destY);
  void Apply() {}
  // Gives the texture a new size, every pixel set to fill; false (unchanged) for a size out of range.
  bool Reinitialize(int width, int height, Color32 fill = Color32{0, 0, 0, 0});
  // PNG bytes, top row first; empty (logged) when encoding fails.
  std::vector<uint8_t> EncodeToPNG() const;

 private:
  TextureFormat format_;
  bool mipChain_;
  std::vector<Color32> pixels_;
};

// A six-faced texture; it holds only its size here, since nothing samples it.
class Cubemap final : public Texture {
 public:
  explicit Cubemap(int size = 0) {
    width_ = size;
    height_ = size;
  }
};

}  // namespace engine
