/*
 * Keeps texture pixels in CPU memory, bottom row first, and converts them from and to encoded
 * images. LoadImage checks the container and the declared size before stb_image decodes anything,
 * then flips the rows; EncodeToPNG flips them back. ReadPixels copies from whichever render target
 * set_active last chose. The pixel buffer has width times height entries, so code that changes a
 * size must change the buffer with it.
 */
#include "engine/render/Texture.h"

// Textures come as PNG or JPEG only: the other decoders are left out of the build.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
// This expands inside stb_image's own code, so Texture.h, which defines the constant, has to be
// included before it.
#define STBI_MAX_DIMENSIONS engine::kMaxTextureSide
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Debug.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {
// The two are set together: the reference tells whether the target still exists, and the plain
// pointer is handed out only while it does.
RenderTexture* g_active = nullptr;
Ref<RenderTexture> g_activeRef;
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth) : depth_(depth) {
  // Negative sizes become 0, which gives an empty buffer; a new target is opaque black.
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.assign(static_cast<size_t>(width_) * height_, Color32{0, 0, 0, 255});
}

RenderTexture* RenderTexture::active() { return g_activeRef ? g_active : nullptr; }
void RenderTexture::set_active(RenderTexture* rt) {
  g_active = rt;
  g_activeRef = Ref<RenderTexture>(rt);
}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : format_(format), mipChain_(mipChain) {
  // A size out of range gives an empty 0x0 texture instead of one cut down to the limit.
  if (width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide) width = height = 0;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width_) * height_, Color32{205, 205, 205, 255});
}

bool Texture2D::Reinitialize(int width, int height, Color32 fill) {
  // Both limits apply: 16384 x 1024 is exactly kMaxTexturePixels and passes, while 16384 x 1025 is
  // refused although each side is in range. The test comes before any change, so a refusal leaves
  // the texture as it was.
  if (width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
      int64_t{width} * height > kMaxTexturePixels)
    return false;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width_) * height_, fill);
  return true;
}

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t BigEndian32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more doesn't reach
  // a sign bit. The bytes 00 00 00 0D give 13.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Walks a PNG's chunks: the first is an intact header (its CRC holds), every chunk lies within the data
// and the image ends with its end chunk. Gives the declared size; false with the reason.
bool CheckPng(const uint8_t* data, size_t size, int& width, int& height, std::string& why) {
  size_t at = sizeof(kPngSignature);
  bool first = true;
  while (true) {
    // A chunk takes 12 bytes besides its data: length, type and CRC, 4 each. The caller has
    // matched the 8 signature bytes and the checks below keep at within size, so the subtraction
    // can't wrap.
    if (size - at < 12) {
      why = "the PNG data ends before its last chunk (the image is cut short)";
      return false;
    }
    const uint32_t length = BigEndian32(data + at);
    const uint8_t* type = data + at + 4;
    // Compared by subtraction, since adding a huge declared length to at + 12 could overflow.
    if (length > size - at - 12) {
      why = "the PNG data is shorter than its chunks say (the image is cut short)";
      return false;
    }
    if (first) {
      if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) {
        why = "the PNG data does not start with its header chunk";
        return false;
      }
      // The CRC covers the type and the data but not the length: 4 + 13 = 17 bytes here, with the
      // stored value right after them.
      const uint32_t crc = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), type, 4 + length));
      if (crc != BigEndian32(type + 4 + length)) {
        why = "the PNG header chunk is damaged (CRC mismatch)";
        return false;
      }
      const uint32_t w = BigEndian32(type + 4), h = BigEndian32(type + 8);
      // PNG sizes are unsigned 32-bit. A value too large for int is held at INT32_MAX, which
      // LoadImage then refuses as out of range instead of seeing a negative number.
      width = w > INT32_MAX ? INT32_MAX : static_cast<int>(w);
      height = h > INT32_MAX ? INT32_MAX : static_cast<int>(h);
      first = false;
    }
    // After the header chunk this goes from 8 to 8 + 12 + 13 = 33. It grows by at least 12 each
    // turn, so the loop ends.
    at += 12 + length;
    if (std::memcmp(type, "IEND", 4) == 0) return true;
  }
}

// A JPEG's scan runs to its end marker; entropy-coded data never holds the bytes FF D9, so their absence
// after the first scan marker means the image was cut short.
bool JpegReachesItsEnd(const uint8_t* data, size_t size) {
  const uint8_t sos[2] = {0xFF, 0xDA}, eoi[2] = {0xFF, 0xD9};
  const uint8_t* end = data + size;
  const uint8_t* scan = std::search(data, end, sos, sos + 2);
  // The end marker is looked for from the scan marker on, so one that occurs earlier doesn't
  // count.
  return scan != end && std::search(scan, end, eoi, eoi + 2) != end;
}

}  // namespace

bool Texture2D::LoadImage(const std::vector<uint8_t>& encoded, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // The decoder takes its length as an int, so larger input is refused before the cast below.
  if (encoded.empty() || encoded.size() > static_cast<size_t>(INT32_MAX)) return fail("no image data");
  int w = 0, h = 0, comp = 0;
  const auto* data = encoded.data();
  const size_t size = encoded.size();
  int len = static_cast<int>(size);
  std::string why;
  // The format is told by the leading bytes alone. Both branches must leave the declared size in w
  // and h for the range check that follows.
  if (size >= sizeof(kPngSignature) && std::memcmp(data, kPngSignature, sizeof(kPngSignature)) == 0) {
    if (!CheckPng(data, size, w, h, why)) return fail(why);
  } else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    if (!JpegReachesItsEnd(data, size)) return fail("the JPEG data ends before its end marker (the image is cut short)");
    if (!stbi_info_from_memory(data, len, &w, &h, &comp))
      return fail(std::string("image does not decode: ") + stbi_failure_reason());
  } else {
    return fail("the image is neither PNG nor JPEG");
  }
  // The declared size decides the memory the decoder takes: it is checked before any pixel is allocated.
  if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide ||
      static_cast<int64_t>(w) * h > kMaxTexturePixels)
    return fail("image size " + std::to_string(w) + "x" + std::to_string(h) + " is out of range (at most " +
                std::to_string(kMaxTextureSide) + " a side and " + std::to_string(kMaxTexturePixels) + " pixels)");
  // The last argument asks for four channels whatever the file has, so the copy below can step 4
  // bytes a pixel.
  unsigned char* px = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
  if (!px) return fail(std::string("image does not decode: ") + stbi_failure_reason());
  // The decoder gives rows from the top; the engine keeps them from the bottom.
  pixels_.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const unsigned char* src = px + static_cast<size_t>(y) * w * 4;
    // In an image 3 rows high, decoded row 0 goes to stored row 2 and row 2 to row 0.
    Color32* dst = &pixels_[static_cast<size_t>(h - 1 - y) * w];
    for (int x = 0; x < w; ++x) dst[x] = {src[x * 4], src[x * 4 + 1], src[x * 4 + 2], src[x * 4 + 3]};
  }
  stbi_image_free(px);
  // The members change only after decoding has succeeded, which is why the failing returns above
  // leave the texture unchanged.
  width_ = w;
  height_ = h;
  return true;
}

Color32 Texture2D::GetPixel(int x, int y) const {
  // An empty texture has no edge pixel to clamp to, and std::clamp needs its low bound not above
  // its high one, so this test comes first.
  if (width_ == 0 || height_ == 0) return {};
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
  // Writes outside are dropped, where GetPixel clamps to the edge. ReadPixels relies on this to
  // clip a block that hangs over the destination.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

bool Texture2D::ReadPixels(const Rect& source, int destX, int destY) {
  RenderTexture* rt = RenderTexture::active();
  if (!rt) {
    Debug::LogError("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.");
    return false;
  }
  // The casts cut fractions toward zero: 2.9 becomes 2.
  int sx = static_cast<int>(source.x), sy = static_cast<int>(source.y);
  int w = static_cast<int>(source.width), h = static_cast<int>(source.height);
  // The source is not clipped: a rectangle that reaches past the target is refused whole, before
  // any pixel is copied.
  if (sx < 0 || sy < 0 || sx + w > rt->width() || sy + h > rt->height()) {
    Debug::LogError("Trying to read pixel out of bounds");
    return false;
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      SetPixel(destX + x, destY + y, rt->pixels()[static_cast<size_t>(sy + y) * rt->width() + sx + x]);
  return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  std::vector<uint8_t> out;
  if (width_ == 0 || height_ == 0) {
    Debug::LogError("EncodeToPNG failed: the texture is empty");
    return out;
  }
  const int channels = format_ == TextureFormat::RGB24 ? 3 : 4;
  // Rows are packed without padding, so the stride given to the writer is width times channels.
  std::vector<uint8_t> rows(static_cast<size_t>(width_) * height_ * channels);
  for (int y = 0; y < height_; ++y) {
    const Color32* src = &pixels_[static_cast<size_t>(height_ - 1 - y) * width_];
    uint8_t* dst = &rows[static_cast<size_t>(y) * width_ * channels];
    for (int x = 0; x < width_; ++x) {
      dst[x * channels + 0] = src[x].r;
      dst[x * channels + 1] = src[x].g;
      dst[x * channels + 2] = src[x].b;
      if (channels == 4) dst[x * channels + 3] = src[x].a;
    }
  }
  // It captures nothing so that it converts to the C callback type, and gets the vector through
  // ctx. It appends, so the output may arrive in several pieces.
  auto sink = [](void* ctx, void* data, int size) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    auto* p = static_cast<uint8_t*>(data);
    v->insert(v->end(), p, p + size);
  };
  if (!stbi_write_png_to_func(sink, &out, width_, height_, channels, rows.data(), width_ * channels)) {
    Debug::LogError("EncodeToPNG failed");
    // Drops whatever was written before the failure, so callers can take an empty result as the
    // sign of it.
    out.clear();
  }
  return out;
}

}  // namespace engine

namespace engine {
KESTRA_REGISTER_TYPE(Texture, "Texture", "Object") { type.Members({"width", "height", "wrapMode"}); }
KESTRA_REGISTER_TYPE(Texture2D, "Texture2D", "Texture") { type.Methods({"LoadImage", "GetPixel32", "EncodeToPNG"}); }
KESTRA_REGISTER_TYPE(RenderTexture, "RenderTexture", "Texture") {}
KESTRA_REGISTER_TYPE(Cubemap, "Cubemap", "Texture") {}
}  // namespace engine
