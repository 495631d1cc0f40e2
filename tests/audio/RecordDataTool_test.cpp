// The raw voice tool: a recording from the microphone as 16-bit bytes, its bzip2 file written and read back,
// the sample conversion's clamping, and files it must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "FileBytes.h"
#include "audio/RecordDataTool.h"
#include "net/ZipTool.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Microphone.h"
#include "support/EngineFixture.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;
using engine::Microphone;
using Kestra::RecordDataTool;

using kestra_test::WriteAll;

class RecordDataToolTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Time moves only when a test calls Advance, so the number of recorded samples is exact.
    clock().autoAdvance = false;
    source_ = engine::GameObject::Create("Voice")->AddComponent<AudioSource>();
  }
  // The input set by Tone is static; left in place, it would give a microphone to a later test
  // that expects none.
  void TearDown() override {
    Microphone::ClearInput();
    EngineTest::TearDown();
  }
  void Tone() {
    Microphone::SetInput("Mic", [](long long first, int frequency, float* out, int count) {
      for (int i = 0; i < count; ++i) out[i] = 0.5f * std::sin(2.0 * M_PI * 300.0 * double(first + i) / frequency);
    });
  }
  AudioSource* source_ = nullptr;
};

TEST_F(RecordDataToolTest, RecordingSavedAndReadBackGivesTheSameBytes) {
  Tone();
  RecordDataTool::StartRecord(source_);
  EXPECT_TRUE(log_->Contains("开始录音"));
  // The source is muted while it records, and PlayRecord has to unmute it again, as checked
  // further down.
  EXPECT_TRUE(source_->mute());
  // 3 s at 8000 Hz fill the first 24,000 samples of the clip.
  clock().Advance(3);
  RecordDataTool::StopRecord(source_);
  EXPECT_FALSE(Microphone::IsRecording(""));
  // The whole 20-second clip, whatever part of it was recorded.
  auto bytes = RecordDataTool::GetClipData(source_);
  ASSERT_TRUE(bytes);
  // 20 s * 8000 samples * 2 bytes.
  EXPECT_EQ(bytes->size(), 320000u);
  EXPECT_TRUE(log_->Contains("录音文件长度:320000"));
  // Sample 100 lies in bytes 200 and 201, low byte first. At 300 Hz it is 3.75 cycles in, at the
  // wave's trough: -0.5 * 32767 = -16383.5, cut to -16383, so the sign is tested too.
  const int16_t at100 = static_cast<int16_t>((*bytes)[200] | ((*bytes)[201] << 8));
  EXPECT_EQ(at100, static_cast<int16_t>(0.5f * std::sin(2.0 * M_PI * 300.0 * 100 / 8000) * 32767.0f));
  // Sample 30,000 is at 3.75 s.
  EXPECT_EQ((*bytes)[2 * 30000], 0);  // after the 3 seconds: silence

  const std::string path = *dir_ / "voice/deep/rec.bin";
  // A longer file already there: Save replaces it rather than leaving its tail.
  std::filesystem::create_directories(*dir_ / "voice/deep");
  WriteAll(path, std::vector<uint8_t>(1 << 20, 0xAB));
  ASSERT_TRUE(RecordDataTool::Save(path, source_));
  const auto size = std::filesystem::file_size(path);
  // Only this check notices a leftover tail: ReadFile ignores what follows the block named in the
  // length field, so the bytes would compare equal either way.
  EXPECT_LT(size, 1u << 20);
  auto back = RecordDataTool::ReadFile(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *bytes);

  // And it plays back.
  RecordDataTool::PlayRecord(source_, *back);
  EXPECT_TRUE(source_->isPlaying());
  EXPECT_FALSE(source_->mute());
  EXPECT_EQ(source_->clip()->name(), "PlayRecordClip");
  // Two bytes a sample: 320,000 bytes give back the full 20 s, silence included.
  EXPECT_EQ(source_->clip()->samples(), 160000);
  // Moves playback 100 samples in, to where the recorded tone sounds; with the clock standing
  // still it would stay at the start.
  clock().Advance(100.0 / 8000);
  EXPECT_GT(RecordDataTool::GetAverageVolume(source_), 0.1f);
}

TEST_F(RecordDataToolTest, SamplesClampToTheSixteenBitRange) {
  // Samples are scaled by 32767, clamped, then cut toward zero. So -1 gives -32767, and only a
  // value beyond it reaches -32768: -1.5 * 32767 = -49150.5. Rounding would turn -0.25 into -8192
  // instead of -8191.
  struct Case {
    float sample;
    int16_t expected;
  } cases[] = {{1.0f, 32767}, {-1.0f, -32767}, {1.5f, 32767}, {-1.5f, -32768}, {0.5f, 16383}, {-0.25f, -8191}, {0.0f, 0}};
  auto clip = AudioClip::Create("c", static_cast<int>(std::size(cases)), 1, 8000);
  // The clip has to keep samples outside -1 to 1 as they are. If it clamped them itself, -1.5
  // would arrive as -1 and give -32767.
  for (size_t i = 0; i < std::size(cases); ++i) clip->SetData(&cases[i].sample, 1, static_cast<int>(i));
  source_->set_clip(clip.get());
  auto bytes = RecordDataTool::GetClipData(source_);
  ASSERT_TRUE(bytes);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int16_t got = static_cast<int16_t>((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8));
    EXPECT_EQ(got, cases[i].expected) << "sample " << cases[i].sample;
  }
}

TEST_F(RecordDataToolTest, ClipDataFromBytes) {
  RecordDataTool::SetClipData(source_, {0xFF, 0x7F, 0x01, 0x80, 0x55});  // 32767, -32767, an odd byte
  ASSERT_NE(source_->clip(), nullptr);
  // Five bytes make two samples; the unpaired last byte is dropped.
  EXPECT_EQ(source_->clip()->samples(), 2);
  EXPECT_EQ(source_->clip()->frequency(), 8000);
  std::vector<float> s(2);
  source_->clip()->GetData(s, 0);
  // Dividing by 32767 mirrors the scale used when writing, so full scale comes back as exactly 1.
  // Dividing by 32768 would give 0.99997.
  EXPECT_FLOAT_EQ(s[0], 1.0f);
  EXPECT_FLOAT_EQ(s[1], -1.0f);
  AudioClip* kept = source_->clip();
  // Empty input is logged as having no data and keeps the clip the source already holds.
  RecordDataTool::SetClipData(source_, {});
  EXPECT_TRUE(log_->Contains("没有数据"));
  EXPECT_EQ(source_->clip(), kept);

  source_->set_clip(nullptr);
  EXPECT_FALSE(RecordDataTool::GetClipData(source_));
  EXPECT_TRUE(log_->Contains("GetClipData audio.clip is null"));
  // Save takes its bytes from the source's clip, so without a clip it reports failure.
  EXPECT_FALSE(RecordDataTool::Save(*dir_ / "none.bin", source_));
  EXPECT_TRUE(log_->Contains("没有数据！！"));
}

TEST_F(RecordDataToolTest, NothingHappensWithoutAMicrophoneOrWhileRecording) {
  // No input is set yet, so the start logs that there is no device and gives the source no clip.
  RecordDataTool::StartRecord(source_);
  EXPECT_TRUE(log_->Contains("没有设备"));
  EXPECT_EQ(source_->clip(), nullptr);
  Tone();
  RecordDataTool::StartRecord(source_);
  AudioClip* mic = source_->clip();
  ASSERT_NE(mic, nullptr);
  // While the microphone records, playing is ignored: the source must keep the clip being recorded
  // into.
  RecordDataTool::PlayRecord(source_, {1, 2, 3, 4});
  EXPECT_EQ(source_->clip(), mic);
  EXPECT_FALSE(source_->isPlaying());
}

TEST_F(RecordDataToolTest, MalformedRecordingFilesAreRefused) {
  std::vector<uint8_t> good = {0, 0, 0, 0};
  {
    std::vector<uint8_t> samples(1000, 7);
    auto packed = Velk::ZipTool::BZIP2Compress(&samples, 5);
    const uint32_t n = static_cast<uint32_t>(packed->size());
    // A recording file is a 32-bit count of compressed bytes, low byte first, followed by that
    // many bytes of bzip2 data.
    good = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    good.insert(good.end(), packed->begin(), packed->end());
  }
  // Each case gets one step further. Two bytes can't hold the count; four bytes of FF read as a
  // signed -1; a count of 100 meets 3 bytes. The last count is right, so the length checks pass
  // and it is the decompressor that fails, on a stream that ends after its first four bytes.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* log;
  } cases[] = {
      {"short", {1, 0}, "too short for its length field"},
      {"negative", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}, "names -1 compressed bytes"},
      {"past the end", {100, 0, 0, 0, 1, 2, 3}, "names 100 compressed bytes, but holds 3"},
      {"damaged", {4, 0, 0, 0, 'B', 'Z', 'h', '5'}, "damaged stream"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that a reason logged for an earlier file can't satisfy a later
    // one.
    log_->Clear();
    const std::string path = *dir_ / (std::string(c.name) + ".bin");
    WriteAll(path, c.bytes);
    EXPECT_FALSE(RecordDataTool::ReadFile(path)) << c.name;
    EXPECT_TRUE(log_->Contains(c.log)) << c.name;
  }
  EXPECT_FALSE(RecordDataTool::ReadFile(*dir_ / "missing.bin"));
  EXPECT_TRUE(log_->Contains("文件不存在！"));
  // A file that exists but fails to read names the failure, not a short file: reading this process's
  // memory file from its start fails.
  log_->Clear();
  EXPECT_FALSE(RecordDataTool::ReadFile("/proc/self/mem"));
  EXPECT_TRUE(log_->Contains("cannot read /proc/self/mem"));
  EXPECT_FALSE(log_->Contains("too short"));
  // Bytes after the named block are not read.
  good.push_back(0xEE);
  WriteAll(*dir_ / "good.bin", good);
  auto read = RecordDataTool::ReadFile(*dir_ / "good.bin");
  ASSERT_TRUE(read);
  // All 1000 samples return although the file is one byte longer than its count says.
  EXPECT_EQ(*read, std::vector<uint8_t>(1000, 7));
}

}  // namespace
