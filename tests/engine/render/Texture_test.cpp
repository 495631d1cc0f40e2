/*
 * Checks that image loading accepts real PNG and JPEG files and refuses damaged, truncated or
 * oversized ones with a specific message. Small builders assemble PNG files byte by byte, so a
 * header can declare a huge size at almost no cost, and other cases patch single bytes of real
 * fixtures. The last test sends an oversized image through an asset bundle, where the error also
 * has to name the asset.
 */
#include "engine/render/Texture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <memory>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "support/EngineFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A missing file yields no bytes and is reported here by name; the test carries on with the empty
// result.
Bytes ReadFixture(const std::string& name) {
  std::ifstream in(std::string(KESTRA_TEST_DATA) + "/textures/" + name, std::ios::binary);
  Bytes bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// Most significant byte first, the order PNG uses: 11389 is written as 00 00 2C 7D.
void Put32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// One PNG chunk with its length and a correct CRC.
void PutChunk(Bytes& out, const char* type, const Bytes& data) {
  // The length counts the data alone, whereas the CRC covers the four type letters and the data.
  // That is why both are joined in body first.
  Put32(out, static_cast<uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Put32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A PNG that declares width x height RGBA pixels, with a two-byte start of image data: the header of an
// image bomb. Without its end chunk it is 47 bytes.
Bytes DeclaringPng(uint32_t width, uint32_t height, bool withEnd) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  Put32(header, width);
  Put32(header, height);
  // Eight bits per channel, colour type 6 (RGBA), then the default compression, filter and
  // interlace methods.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PutChunk(png, "IHDR", header);
  // Signature 8, header chunk 25 and this chunk 14 bytes make 47; the end chunk would add 12.
  PutChunk(png, "IDAT", {0x78, 0x9C});
  if (withEnd) PutChunk(png, "IEND", {});
  return png;
}

class TextureTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Debug::SetConsoleOutput(false);
  }
};

TEST_F(TextureTest, RealPngAndJpegFilesDecode) {
  struct Case {
    const char* file;
    int width, height;
  } cases[] = {{"small.png", 16, 16}, {"small.jpg", 16, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    engine::Texture2D texture;
    std::string error;
    ASSERT_TRUE(texture.LoadImage(ReadFixture(c.file), &error)) << error;
    EXPECT_EQ(texture.width(), c.width);
    EXPECT_EQ(texture.height(), c.height);
    // One element per pixel, not per channel: 16 x 16 gives 256.
    EXPECT_EQ(texture.pixels().size(), static_cast<size_t>(c.width * c.height));
  }
}

TEST_F(TextureTest, BadImagesAreRefusedBeforeTheyAreDecoded) {
  const Bytes png = ReadFixture("small.png");
  const Bytes jpg = ReadFixture("small.jpg");
  // Lacking its end chunk, this file is reported as cut short rather than too large; the completed
  // one in the table reaches the size check.
  const Bytes bomb = DeclaringPng(11389, 8202, false);
  ASSERT_EQ(bomb.size(), 47u);

  Bytes badHeaderCrc = png;
  badHeaderCrc[29] ^= 0x01;  // the first byte of the header chunk's CRC
  Bytes widerThanItsCrc = png;
  widerThanItsCrc[19] = 0x40;  // width 64 with the CRC of width 16
  Bytes hugeJpeg = jpg;
  // The frame header (at 158) holds the height and width after its length and precision.
  hugeJpeg[158 + 5] = 0x20, hugeJpeg[158 + 6] = 0x0A;  // height 8202
  hugeJpeg[158 + 7] = 0x2C, hugeJpeg[158 + 8] = 0x7D;  // width 11389
  Bytes notChunkedHeader = png;
  // Byte 12 starts the first chunk's type, after the 8-byte signature and the 4-byte length. The
  // CRC no longer matches either, but the wrong type is what gets reported.
  notChunkedHeader[12] = 'X';  // "XHDR"

  // The two size limits are tested apart: 4097 x 4096 is 16,781,312 pixels with moderate sides,
  // while 16385 x 1 has few pixels but one side too long. The text in why needs to be only a part
  // of the error.
  struct Case {
    const char* name;
    Bytes bytes;
    const char* why;
  } cases[] = {
      {"the 47-byte image bomb", bomb, "cut short"},
      {"the bomb made whole", DeclaringPng(11389, 8202, true), "image size 11389x8202 is out of range"},
      {"a PNG just over the pixel limit", DeclaringPng(4097, 4096, true), "out of range"},
      {"a PNG wider than a side may be", DeclaringPng(16385, 1, true), "out of range"},
      {"a JPEG declaring 11389x8202", hugeJpeg, "image size 11389x8202 is out of range"},
      {"a PNG cut in its image data", Bytes(png.begin(), png.begin() + png.size() / 2), "cut short"},
      {"a PNG without its end chunk", Bytes(png.begin(), png.end() - 12), "cut short"},
      {"a PNG cut in its signature", Bytes(png.begin(), png.begin() + 10), "cut short"},
      {"a JPEG cut in its scan", Bytes(jpg.begin(), jpg.begin() + 400), "cut short"},
      {"a JPEG cut before its scan", Bytes(jpg.begin(), jpg.begin() + 200), "cut short"},
      {"a damaged header CRC", badHeaderCrc, "header chunk is damaged (CRC mismatch)"},
      {"a header changed after its CRC", widerThanItsCrc, "CRC mismatch"},
      {"a PNG that starts with another chunk", notChunkedHeader, "does not start with its header chunk"},
      {"a BMP", ReadFixture("small.bmp"), "neither PNG nor JPEG"},
      {"a GIF", ReadFixture("small.gif"), "neither PNG nor JPEG"},
      {"a PSD header", Bytes{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0x20, 0, 0, 0, 0x20, 0}, "neither"},
      {"no bytes", {}, "no image data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at 2 x 2 so that a refused load can be seen to leave both the size and the four
    // pixels alone.
    engine::Texture2D texture(2, 2);
    std::string error;
    EXPECT_FALSE(texture.LoadImage(c.bytes, &error));
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_EQ(texture.width(), 2);  // unchanged
    EXPECT_EQ(texture.pixels().size(), 4u);
  }
}

TEST_F(TextureTest, ABombInABundleFailsItsLoadWithTheAssetNamed) {
  std::vector<engine::BundleEntryData> entries = {
      {engine::AssetKind::Texture, "ui/bomb.png", DeclaringPng(11389, 8202, true)},
      {engine::AssetKind::Texture, "ui/fine.png", ReadFixture("small.png")}};
  // The bundle itself loads; the bad image fails only when it is requested as an asset.
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(engine::WriteBundle("ui", entries));
  ASSERT_NE(bundle, nullptr);
  log_->Clear();
  EXPECT_EQ(bundle->LoadAsset<engine::Texture2D>("bomb"), nullptr);
  EXPECT_TRUE(log_->Contains("the asset 'ui/bomb.png' can not be loaded: image size 11389x8202 is out of range"));
  // One refused asset must not spoil its neighbour in the same bundle.
  EXPECT_NE(bundle->LoadAsset<engine::Texture2D>("fine"), nullptr);
  bundle->Unload(true);
}

}  // namespace
