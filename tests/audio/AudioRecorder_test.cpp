// Speex voice messages: a tone recorded through the frame step into packets and played back keeps its
// loudness and frequency; malformed packet files are refused; the scripts' face.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "FileBytes.h"
#include "audio/AudioRecorder.h"
#include "engine/audio/Microphone.h"
#include "support/EngineFixture.h"
#include "support/LuaFixture.h"

namespace {

using engine::Microphone;
using Kestra::AudioRecorder;
using Kestra::RecordData;
using Kestra::RecordUtilty;

using kestra_test::ReadAll;
using kestra_test::WriteAll;
// Reads one of a packet's two header fields with its sign, so that bytes FC FF FF FF come back as
// -4 and not as 4294967292. Nothing here checks bounds: four bytes must remain from at.
int32_t I32(const std::vector<uint8_t>& b, size_t at) { return int32_t(kestra_test::U32(b, at)); }
// Sets the two header fields apart from the payload's real size, so that a test can build a header
// that lies. Packet(50, 160, 10) promises 50 bytes and carries 10. A serialized packet takes 8
// header bytes plus the payload.
std::vector<uint8_t> Packet(int32_t length, int32_t dataLength, size_t bytes) {
  RecordUtilty::ViChatPacket p;
  p.Length = length;
  p.DataLength = dataLength;
  p.Data.assign(bytes, 0x5A);
  return RecordUtilty::Serializer(p);
}

constexpr double kToneHz = 440;
constexpr float kToneAmp = 0.5f;

class AudioRecorderTest : public kestra_test::EngineTest {
 protected:
  // The base fixture goes first, as the clock and the objects come from it. With steps of 0.1 s, a
  // test's recorded length follows from its frame count alone.
  void SetUp() override {
    EngineTest::SetUp();
    clock().set_step(0.1);
    holder_ = engine::GameObject::Create("Holder");
    holder_->AddComponent<AudioRecorder>();
    Frames(1);  // the recorder starts and makes the shared source
  }
  // The recorder's state and the microphone input are static and would leak into the next test.
  // Settings of 0, 0 count as not set, which the test of a start without settings relies on.
  void TearDown() override {
    AudioRecorder::StopRecord();
    AudioRecorder::SetRecordData(0, 0);
    Microphone::ClearInput();
    EngineTest::TearDown();
  }
  // The phase comes from the absolute sample index, not from i alone, so the wave runs on unbroken
  // from one call to the next. A jump at each block would add false zero crossings and spoil the
  // frequency check.
  void Tone() {
    Microphone::SetInput("Mic", [](long long first, int frequency, float* out, int count) {
      for (int i = 0; i < count; ++i) out[i] = kToneAmp * float(std::sin(2.0 * M_PI * kToneHz * double(first + i) / frequency));
    });
  }
  engine::AudioSource* audio() { return AudioRecorder::m_audio.Get(); }
  engine::GameObject* holder_ = nullptr;
};

TEST_F(AudioRecorderTest, AToneRecordedAndPlayedKeepsItsLoudnessAndFrequency) {
  ASSERT_NE(audio(), nullptr);
  EXPECT_EQ(audio()->gameObject()->name(), "AudioRecoder");
  Tone();
  // 8000 samples a second in chunks of 1600, so a chunk lasts 0.2 s, or two frames. After 15
  // frames half a chunk is still pending, and stopping has to write it out.
  AudioRecorder::SetRecordData(8000, 1600);
  ASSERT_TRUE(AudioRecorder::StartRecord());
  EXPECT_FALSE(AudioRecorder::StartRecord());  // already recording
  EXPECT_FALSE(AudioRecorder::PlayRecord(AudioRecorder::inputPath));
  Frames(15);  // 1.5 s
  const std::string path = AudioRecorder::StopRecord();
  EXPECT_EQ(path, engine::Application::persistentDataPath() + "/record/record.amr");

  // 12,000 samples: seven whole chunks, then the rest as a shorter one.
  const auto file = ReadAll(path);
  std::vector<int> dataLengths;
  // Walks the packets: Length at byte 0, DataLength at byte 4, then Length bytes of payload, so
  // the next header is 8 + Length further on. DataLength counts samples before encoding and plays
  // no part in the step.
  for (size_t at = 0; at + 8 <= file.size(); at += 8 + size_t(I32(file, at))) {
    dataLengths.push_back(I32(file, at + 4));
    EXPECT_LE(I32(file, at), I32(file, at + 4));
  }
  EXPECT_EQ(dataLengths, (std::vector<int>{1600, 1600, 1600, 1600, 1600, 1600, 1600, 800}));

  ASSERT_TRUE(DorvFramework::RecordToolFunction::PlayRecord(path));
  engine::AudioClip* clip = audio()->clip();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name(), "PlayRecordClip");
  // 30 s at 8000 Hz, whatever the length of the message; the 12,000 recorded samples fill only its
  // beginning.
  EXPECT_EQ(clip->samples(), 240000);
  EXPECT_TRUE(audio()->isPlaying());
  EXPECT_FALSE(audio()->mute());
  std::vector<float> s(240000);
  clip->GetData(s, 0);
  // Past the codec's start-up, the tone: loudness within 25%, frequency from its zero crossings within 2%.
  double sum = 0;
  int crossings = 0;
  // Leaves out 0.1 s at either end of the 1.5 s recording. The 10,400 samples between last 1.3 s,
  // which at 440 Hz is 572 cycles, or about 1144 sign changes.
  const int from = 800, to = 11200;
  for (int i = from; i < to; ++i) {
    sum += double(s[i]) * s[i];
    if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
  }
  // A sine's RMS is its peak over the square root of two, here about 0.354, so the check accepts
  // roughly 0.265 to 0.442.
  const double rms = std::sqrt(sum / (to - from));
  EXPECT_NEAR(rms, kToneAmp / std::sqrt(2.0), 0.25 * kToneAmp / std::sqrt(2.0));
  // Two crossings make one cycle: 1144 / 2 / 1.3 s = 440 Hz. The 2% band runs from 431.2 to 448.8
  // Hz.
  const double hz = crossings / 2.0 / ((to - from) / 8000.0);
  EXPECT_NEAR(hz, kToneHz, 0.02 * kToneHz);
  // Samples the tail in strides of 997 instead of checking all 228,000 values. It compares with
  // exactly 0 because playback must write nothing beyond the recorded samples.
  for (int i = 12000; i < 240000; i += 997) ASSERT_EQ(s[i], 0.0f) << i;

  AudioRecorder::StopPlay();
  EXPECT_FALSE(audio()->isPlaying());
}

TEST_F(AudioRecorderTest, RecordingNeedsAMicrophoneAndSettings) {
  Tone();
  // A microphone but no settings; the second attempt below has settings but no microphone. Both
  // end in the same message, which asks to check the device and the recording parameters.
  EXPECT_FALSE(AudioRecorder::StartRecord());
  EXPECT_TRUE(log_->Contains("请检查设备或者参数是否录音参数是否设置"));
  Microphone::ClearInput();
  AudioRecorder::SetRecordData(8000, 1600);
  // Without this the first attempt's message would still be in the log and satisfy the second
  // check.
  log_->Clear();
  EXPECT_FALSE(AudioRecorder::StartRecord());
  EXPECT_TRUE(log_->Contains("请检查设备或者参数是否录音参数是否设置"));
  EXPECT_EQ(AudioRecorder::StopRecord(), AudioRecorder::inputPath);  // nothing to stop: still the path
  EXPECT_FALSE(DorvFramework::RecordToolFunction::PlayRecord(*dir_ / "missing.amr"));
  EXPECT_EQ(audio()->clip(), nullptr);
}

TEST_F(AudioRecorderTest, MalformedPacketFilesAreRefused) {
  // 8 header bytes and 3 of payload make 11, so whatever is appended to this packet starts at byte
  // 11, the offset the reasons below name.
  std::vector<uint8_t> good = Packet(3, 160, 3);
  auto cat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"negative length", Packet(-4, 160, 0), "has Length -4 with DataLength 160"},
      {"length over data length", Packet(200, 160, 200), "has Length 200 with DataLength 160"},
      {"past the end", cat(good, Packet(50, 160, 10)), "at byte 11 needs 50 bytes, past the end"},
      {"cut header", cat(good, {1, 0, 0}), "a packet header at byte 11 passes the end"},
  };
  // A refused file must leave the source's clip alone, even when a valid packet came before the
  // bad one.
  auto* before = audio()->clip();
  for (const Case& c : cases) {
    log_->Clear();
    WriteAll(*dir_ / "bad.amr", c.bytes);
    EXPECT_FALSE(AudioRecorder::PlayRecord(*dir_ / "bad.amr")) << c.name;
    EXPECT_TRUE(log_->Contains(c.reason)) << c.name;
    EXPECT_EQ(audio()->clip(), before) << c.name;
  }
  // A DataLength far beyond the clip writes no more than the clip holds.
  WriteAll(*dir_ / "big.amr", cat(Packet(3, 0x7FFFFFFF, 3), Packet(3, 0x7FFFFFFF, 3)));
  // Length 3 is within DataLength, so both packets are accepted. Their DataLengths add up to
  // 4,294,967,294, more than an int32_t holds, so a position summed in that type would overflow.
  EXPECT_TRUE(AudioRecorder::PlayRecord(*dir_ / "big.amr"));
  EXPECT_EQ(audio()->clip()->samples(), 240000);
  // A file that opens but fails to read (this process's memory file, from its start) is refused.
  before = audio()->clip();
  log_->Clear();
  EXPECT_FALSE(AudioRecorder::PlayRecord("/proc/self/mem"));
  EXPECT_TRUE(log_->Contains("RecordData.PlayRecord: cannot read /proc/self/mem"));
  EXPECT_EQ(audio()->clip(), before);
}

TEST_F(AudioRecorderTest, ResampleAndConversions) {
  std::vector<float> dst(2);
  // The sizes set the ratio: four samples into two takes every second one, indices 0 and 2.
  // Averaging neighbours would give 0.15 and 0.35 instead.
  AudioRecorder::Resample({0.1f, 0.2f, 0.3f, 0.4f}, dst);
  EXPECT_EQ(dst, (std::vector<float>{0.1f, 0.3f}));
  std::vector<int16_t> shorts(3);
  // Values beyond full scale clamp to the 16-bit limits, and the fraction is cut off: 0.5 * 32767
  // = 16383.5 becomes 16383.
  RecordUtilty::ToShortArray({1.5f, -1.5f, 0.5f}, shorts);
  EXPECT_EQ(shorts, (std::vector<int16_t>{32767, -32768, 16383}));
  std::vector<int16_t> tooShort(1, 9);
  // A destination shorter than the source is left untouched, not filled as far as it goes; the 9
  // would otherwise have become 16383.
  RecordUtilty::ToShortArray({0.5f, 0.5f}, tooShort);
  EXPECT_EQ(tooShort[0], 9);
  RecordUtilty::ViChatPacket p;
  std::string error;
  ASSERT_TRUE(RecordUtilty::DeSerializer(Packet(2, 160, 2), 0, p, error));
  EXPECT_EQ(p.Length, 2);
  EXPECT_EQ(p.DataLength, 160);
  EXPECT_EQ(p.Data.size(), 2u);
}

class AudioRecorderLuaTest : public kestra_test::LuaTest {
 protected:
  void TearDown() override {
    AudioRecorder::StopRecord();
    AudioRecorder::SetRecordData(0, 0);
    Microphone::ClearInput();
    LuaTest::TearDown();
  }
};

TEST_F(AudioRecorderLuaTest, ScriptsRecordAndPlayAMessage) {
  // A square wave with a period of 40 samples, 200 Hz at the rate set below. This test checks no
  // pitch or loudness, so any signal that isn't silence will do.
  Microphone::SetInput("Mic", [](long long first, int, float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = ((first + i) % 40 < 20) ? 0.4f : -0.4f;
  });
  Run(R"(
    local go = GameObject.New("Recorder")
    local recorder = DorvFramework.GameObjectFunction.AddComponnent(go, 46)
    assert(recorder ~= nil)
  )");
  // Gives the new component the frame in which it starts and makes the shared source; recording
  // and playing come after it.
  Frames(1);
  clock().set_step(0.1);
  // Chunks of 320 don't line up with the frames: 0.1 s brings 800 samples, two and a half chunks.
  // The five frames bring 4000, twelve chunks and a half.
  Run(R"(
    local F = DorvFramework.RecordToolFunction
    F.SetRecord(8000, 320)
    F.StartRecord()
  )");
  Frames(5);
  Run(R"(
    local F = DorvFramework.RecordToolFunction
    path = F.StopRecord()
    assert(path:sub(-18) == "/record/record.amr", path)
    assert(F.PlayRecord(path) == true)
    assert(F.PlayRecord(path .. ".none") == false)
    F.StopPlayRecord()
  )");
  // The tool logs its reads at error level, as it always did.
  EXPECT_TRUE(state_->DoString(R"(
    local ok, data = Kestra.RecordDataTool.StartReadWav("nothing.wav")
    assert(ok == false and data == nil)
  )", "=test"));
  // The message says that the file does not exist.
  EXPECT_TRUE(log_->Contains("文件不存在"));
  EXPECT_GT(std::filesystem::file_size(AudioRecorder::inputPath), 100u);
}

}  // namespace
