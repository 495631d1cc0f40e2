// WAV files: the writer's header for a long clip, the reader's walk over the chunks (a LIST chunk before the
// data, an 18-byte format), and malformed files refused with a clear reason.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "FileBytes.h"
#include "audio/RecordDataTool.h"
#include "audio/WavReader.h"
#include "engine/audio/AudioSource.h"
#include "support/EngineFixture.h"

namespace {

using Kestra::RecordDataTool;
using Kestra::WavReader;

using kestra_test::ReadAll;
using kestra_test::U16;
using kestra_test::U32;
using kestra_test::WriteAll;

// A chunk: id, little-endian size (as given), then the body.
void Chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body, int64_t size = -1) {
  // The id must have at least four characters, because exactly four are copied and no terminator
  // is looked for.
  out.insert(out.end(), id, id + 4);
  // A negative size means the body's real length. Any other value goes into the header as given,
  // so a test can claim 1000 bytes and supply two. No pad byte is added here, so a caller with an
  // odd body pushes it itself.
  const uint32_t n = size < 0 ? uint32_t(body.size()) : uint32_t(size);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(n >> (8 * i)));
  out.insert(out.end(), body.begin(), body.end());
}
std::vector<uint8_t> Format(int size = 16) {
  std::vector<uint8_t> f = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0};
  // Only 18 changes the result: two extra bytes follow the 16 basic ones. Any other size still
  // gives 16 bytes.
  if (size == 18) f.insert(f.end(), {'x', 'y'});
  return f;
}
std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  // The RIFF size counts the four bytes of "WAVE" plus the chunks, but not the first eight bytes.
  // Riff({}) therefore stores 4 and is 12 bytes long.
  const uint32_t n = uint32_t(chunks.size() + 4);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(n >> (8 * i)));
  out.insert(out.end(), {'W', 'A', 'V', 'E'});
  out.insert(out.end(), chunks.begin(), chunks.end());
  return out;
}

class WavReaderTest : public kestra_test::EngineTest {};

TEST_F(WavReaderTest, WrittenHeaderOfALongClipAndItsSamplesReadBack) {
  auto* source = engine::GameObject::Create("Voice")->AddComponent<engine::AudioSource>();
  auto clip = engine::AudioClip::Create("long", 160000, 1, 8000);
  std::vector<float> samples(160000);
  // A ramp of 200 steps from -1.0 up to 0.99, repeated 800 times, so every sample stays inside
  // [-1, 1).
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = float((i % 200) / 100.0 - 1.0);
  clip->SetData(samples, 0);
  source->set_clip(clip.get());
  const std::string path = *dir_ / "long.wav";
  {
    // The stream lives only in this block, so it is gone before ReadAll opens the same path.
    auto stream = RecordDataTool::CreateEmpty(path);
    ASSERT_TRUE(stream);
    RecordDataTool::ConvertAndWrite(*stream, source);
    // The header goes in after the samples, yet it must end up at byte 0, as the checks below
    // require.
    RecordDataTool::WriteHeader(*stream, clip.get());
  }
  const auto file = ReadAll(path);
  // 160000 mono samples of two bytes are 320000, plus 44 header bytes. The RIFF size leaves out
  // the first eight bytes, hence 320036.
  ASSERT_EQ(file.size(), 320044u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  EXPECT_EQ(U32(file, 4), 320036u);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U32(file, 16), 16u);
  EXPECT_EQ(U16(file, 20), 1);
  EXPECT_EQ(U16(file, 22), 1);
  EXPECT_EQ(U32(file, 24), 8000u);
  EXPECT_EQ(U32(file, 28), 16000u);
  EXPECT_EQ(U16(file, 32), 2);
  EXPECT_EQ(U16(file, 34), 16);
  EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
  EXPECT_EQ(U32(file, 40), 320000u);

  std::optional<std::vector<uint8_t>> data;
  int called = 0;
  RecordDataTool::m_reader.SetReadCallBackFunc([&] { ++called; });
  ASSERT_TRUE(RecordDataTool::StartReadWav(path, data));
  // The callback holds a reference to the local counter and m_reader is shared by all users of
  // RecordDataTool, so it must be removed before this test returns.
  RecordDataTool::m_reader.SetReadCallBackFunc(nullptr);
  EXPECT_EQ(called, 1);
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, *RecordDataTool::GetClipData(source));
  EXPECT_EQ(RecordDataTool::m_reader.dataSize, 320000);
  EXPECT_EQ(RecordDataTool::m_reader.BitsPerSample, 16);
  EXPECT_TRUE(log_->Contains("dataSize is:320000"));

  // The engine's clip loader reads the same file.
  engine::AudioClip loaded;
  std::string error;
  ASSERT_TRUE(loaded.LoadWav(file.data(), file.size(), &error)) << error;
  EXPECT_EQ(loaded.samples(), 160000);
  EXPECT_EQ(loaded.frequency(), 8000);
}

TEST_F(WavReaderTest, ChunksBeforeTheDataAreWalkedOver) {
  // A LIST chunk full of "d" bytes, odd-sized (so padded), then the data.
  std::vector<uint8_t> chunks;
  Chunk(chunks, "fmt ", Format(18));
  // The nine body bytes contain the text "data", so a reader that searched for the id instead of
  // stepping by chunk size would stop inside this chunk.
  Chunk(chunks, "LIST", {'I', 'N', 'F', 'O', 'd', 'a', 't', 'a', 'd'});
  chunks.push_back(0);  // the pad byte
  Chunk(chunks, "data", {1, 2, 3, 4});
  WriteAll(*dir_ / "list.wav", Riff(chunks));
  WavReader reader;
  auto data = reader.ReadWAVFile(*dir_ / "list.wav");
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(reader.Id, "RIFF");
  EXPECT_EQ(reader.Type, "WAVE");
  EXPECT_EQ(reader.formatId, "fmt ");
  EXPECT_EQ(reader.formatSize, 18);
  // The format bytes past the basic 16 come back here as text.
  EXPECT_EQ(reader.additionalInfo, "xy");
  EXPECT_EQ(reader.dataId, "data");
  EXPECT_EQ(reader.dataSize, 4);
  EXPECT_EQ(reader.formatTag, 0);  // not filled, as before
}

TEST_F(WavReaderTest, MalformedFilesAreRefusedWithTheReason) {
  auto withData = [](const std::vector<uint8_t>& before, int64_t dataSize, std::vector<uint8_t> body) {
    std::vector<uint8_t> chunks = before;
    Chunk(chunks, "data", body, dataSize);
    return Riff(chunks);
  };
  std::vector<uint8_t> fmt;
  Chunk(fmt, "fmt ", Format());
  std::vector<uint8_t> hugeList = fmt;
  // 0x7FFFFFF0 is 2147483632. Adding the 44 bytes that come before this chunk's body would pass
  // the largest signed 32-bit value, 2147483647, so this also exercises the bounds arithmetic.
  Chunk(hugeList, "LIST", {'d', 'd'}, 0x7FFFFFF0);
  std::vector<uint8_t> noData = fmt;
  // The letters "data" are the body of a LIST chunk and must not count as a data chunk.
  Chunk(noData, "LIST", {'d', 'a', 't', 'a'});
  std::vector<uint8_t> shortFmt;
  Chunk(shortFmt, "fmt ", {1, 0, 1, 0});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "too short for a RIFF header"},
      {"not riff", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a RIFF \"WAVE\" file"},
      {"no data", Riff(noData), "no \"data\" chunk"},
      {"no format", withData({}, -1, {1, 2}), "comes before a \"fmt \" chunk"},
      {"data past the end", withData(fmt, 1000, {1, 2}), "the \"data\" chunk at byte 36 claims 1000 bytes"},
      {"chunk past the end", Riff(hugeList), "the \"LIST\" chunk at byte 36 claims 2147483632 bytes"},
      {"short format", withData(shortFmt, -1, {1, 2}), "too short for a format"},
      {"header only", Riff({}), "no \"fmt \" chunk"},
  };
  for (const Case& c : cases) {
    log_->Clear();
    const std::string path = *dir_ / "bad.wav";
    WriteAll(path, c.bytes);
    WavReader reader;
    // The result starts out filled, so the check below proves that a failed read empties it and
    // does not merely leave it alone.
    std::optional<std::vector<uint8_t>> data = std::vector<uint8_t>{9};
    EXPECT_FALSE(reader.StartReadFile(path, data)) << c.name;
    EXPECT_FALSE(data) << c.name;
    EXPECT_TRUE(log_->Contains(c.reason)) << c.name;
    engine::AudioClip clip;
    std::string error;
    EXPECT_FALSE(clip.LoadWav(c.bytes.data(), c.bytes.size(), &error)) << c.name;
    // The engine's loader gets the same bytes and must give the same reason in its error text.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
  WavReader reader;
  log_->Clear();
  EXPECT_FALSE(reader.ReadWAVFile(""));
  // With an empty path the reader returns nothing and never logs that reading has begun.
  EXPECT_FALSE(log_->Contains("开始读取"));
  std::optional<std::vector<uint8_t>> data;
  EXPECT_FALSE(reader.StartReadFile(*dir_ / "missing.wav", data));
  EXPECT_TRUE(log_->Contains("文件不存在"));
}

TEST_F(WavReaderTest, ByteHelpers) {
  EXPECT_EQ(WavReader::getString({'d', 'a', 't', 'a', 'x'}, 4), "data");
  // A byte above 0x7F stays one char and is not turned into a multi-byte sequence.
  EXPECT_EQ(WavReader::getString({0xFF}, 1), std::string(1, '\xFF'));
  // The first two bytes are kept, the third is dropped, and zeros fill the result up to four.
  EXPECT_EQ(WavReader::composeByteArray({0x34, 0x12, 0x99}), (std::vector<uint8_t>{0x34, 0x12, 0, 0}));
}

}  // namespace
