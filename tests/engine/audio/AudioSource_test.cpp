// Sources play their clips on the stepped clock: delays, ends, loops, pitch and the output the device would
// hear; the microphone fills its clip as time passes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Microphone.h"
#include "engine/core/GameObject.h"
#include "support/EngineFixture.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;
using engine::Microphone;

// Gives each test a source on an active object and a clip whose sample values tell their own
// position: an output of 0.20 at full volume can only be sample 20.
class AudioSourceTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // With the automatic advance off, time moves only by the amounts a test passes to Advance,
    // which makes exact positions checkable.
    clock().autoAdvance = false;
    go_ = engine::GameObject::Create("Speaker");
    source_ = go_->AddComponent<AudioSource>();
    // One second at 100 samples per second, sample i = i / 100.
    clip_ = AudioClip::Create("ramp", 100, 1, 100);
    std::vector<float> ramp(100);
    for (int i = 0; i < 100; ++i) ramp[i] = i / 100.0f;
    clip_->SetData(ramp, 0);
  }
  void TearDown() override {
    // The microphone input is static and would outlive the test.
    // MicrophoneFillsItsClipAsTimePasses starts by expecting no device at all, so each test must
    // leave none behind.
    Microphone::ClearInput();
    EngineTest::TearDown();
  }
  engine::GameObject* go_ = nullptr;
  AudioSource* source_ = nullptr;
  // The fixture holds the clip by shared pointer for the whole test; the source is handed the raw
  // pointer.
  std::shared_ptr<AudioClip> clip_;
};

TEST_F(AudioSourceTest, PlaysToTheClipsEndOnTheClock) {
  source_->set_clip(clip_.get());
  // The position is set before Play, which starts from there and does not rewind to zero.
  source_->set_time(0.25f);
  source_->Play();
  EXPECT_TRUE(source_->isPlaying());
  EXPECT_FLOAT_EQ(source_->time(), 0.25f);
  clock().Advance(0.5);
  EXPECT_NEAR(source_->time(), 0.75f, 1e-4);
  EXPECT_EQ(source_->timeSamples(), 75);
  // 0.75 + 0.3 passes the clip's one second, so the source stops by itself and its time goes back
  // to 0.
  clock().Advance(0.3);
  EXPECT_FALSE(source_->isPlaying());
  EXPECT_FLOAT_EQ(source_->time(), 0.0f);
}

TEST_F(AudioSourceTest, PlayDelayedIsPlayingDuringTheDelayAndSilent) {
  source_->set_clip(clip_.get());
  source_->PlayDelayed(1.0f);
  clock().Advance(0.5);
  EXPECT_TRUE(source_->isPlaying());
  EXPECT_FLOAT_EQ(source_->time(), 0.0f);
  // The buffer starts as ones, so the zeros found afterwards prove that silence was written and
  // the buffer was not just left alone.
  std::vector<float> out(4, 1.0f);
  source_->GetOutputData(out, 0);
  EXPECT_EQ(out, std::vector<float>(4, 0.0f));
  // 1.4 s since the call less the 1 s delay leaves 0.4 s of the clip. The next 0.7 s brings it to
  // 1.1 s, past the end.
  clock().Advance(0.9);
  EXPECT_NEAR(source_->time(), 0.4f, 1e-4);
  clock().Advance(0.7);
  EXPECT_FALSE(source_->isPlaying());
}

TEST_F(AudioSourceTest, LoopPitchAndOutput) {
  source_->set_clip(clip_.get());
  source_->set_loop(true);
  source_->set_pitch(2.0f);
  source_->set_volume(0.5f);
  source_->Play();
  clock().Advance(0.6);  // 1.2 s of the clip: wrapped to 0.2
  EXPECT_TRUE(source_->isPlaying());
  EXPECT_NEAR(source_->time(), 0.2f, 1e-4);
  // The output buffer ends at the play position: at sample 20 its three values are samples 18, 19
  // and 20, halved by the volume to 0.09, 0.095 and 0.10. They are neighbours in the clip even at
  // pitch 2.
  std::vector<float> out(3);
  source_->GetOutputData(out, 0);
  EXPECT_NEAR(out[2], 0.20f * 0.5f, 1e-5);
  EXPECT_NEAR(out[0], 0.18f * 0.5f, 1e-5);
  source_->set_mute(true);
  source_->GetOutputData(out, 0);
  EXPECT_EQ(out, std::vector<float>(3, 0.0f));
  source_->Stop();
  EXPECT_FALSE(source_->isPlaying());
}

TEST_F(AudioSourceTest, ADestroyedOrDisabledSourceStops) {
  source_->set_clip(clip_.get());
  source_->Play();
  go_->SetActive(false);
  EXPECT_FALSE(source_->isPlaying());
  // Play on an inactive object has no effect, so the source cannot be restarted until its object
  // is active again.
  source_->Play();
  EXPECT_FALSE(source_->isPlaying());
}

TEST_F(AudioSourceTest, MicrophoneFillsItsClipAsTimePasses) {
  EXPECT_TRUE(Microphone::devices().empty());
  // Without an input there is nothing to record from, and Start answers with null.
  EXPECT_EQ(Microphone::Start("", false, 1, 100), nullptr);
  // Each sample is its own index over 1000, counted from the start of the recording, so a value in
  // the clip shows which moment was written there.
  Microphone::SetInput("Test Mic", [](long long first, int, float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = static_cast<float>(first + i) / 1000.0f;
  });
  ASSERT_EQ(Microphone::devices(), std::vector<std::string>{"Test Mic"});
  // An empty name stands for the input that is set. Two seconds at 100 a second make a clip of 200
  // samples, allocated in full before anything is recorded.
  auto clip = Microphone::Start("", false, 2, 100);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->samples(), 200);
  EXPECT_TRUE(Microphone::IsRecording(""));
  clock().Advance(0.5);
  EXPECT_EQ(Microphone::GetPosition(""), 50);
  // 60 samples are read while 50 are recorded, to see both sides of the recording's edge.
  std::vector<float> got(60);
  clip->GetData(got, 0);
  EXPECT_FLOAT_EQ(got[49], 0.049f);
  EXPECT_FLOAT_EQ(got[50], 0.0f);  // not yet recorded
  // 5.5 s have now passed for a 2 s clip. Without looping the recording ends when the clip is
  // full, and the position stays at 200 until End resets it.
  clock().Advance(5);
  EXPECT_FALSE(Microphone::IsRecording(""));
  EXPECT_EQ(Microphone::GetPosition(""), 200);
  Microphone::End("");
  EXPECT_EQ(Microphone::GetPosition(""), 0);

  auto looped = Microphone::Start("Test Mic", true, 1, 100);
  // 1.3 s give 130 samples for a clip of 100, so the position wraps to 30 and samples 100 to 129
  // replace the first thirty.
  clock().Advance(1.3);
  EXPECT_TRUE(Microphone::IsRecording("Test Mic"));
  EXPECT_EQ(Microphone::GetPosition("Test Mic"), 30);
  std::vector<float> first(1);
  looped->GetData(first, 0);
  EXPECT_FLOAT_EQ(first[0], 0.1f);  // sample 100 overwrote sample 0
}

TEST_F(AudioSourceTest, MicrophoneHearsAWavFileAtTheRecordingsRate) {
  const std::string file = std::string(KESTRA_TEST_DATA) + "/audio/tone.wav";  // 800 samples at 8000 a second
  std::string error;
  ASSERT_TRUE(Microphone::SetInputFile(file, &error)) << error;
  EXPECT_EQ(Microphone::devices(), std::vector<std::string>{file});
  AudioClip original;
  {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The same file is decoded directly, to have the exact values the recording is compared with.
    ASSERT_TRUE(original.LoadWav(bytes.data(), bytes.size(), &error));
  }
  // The recording runs at twice the file's rate, so each file sample is heard twice: got[i] is
  // want[i / 2], as with got[7] and want[3]. The comparison is exact because samples are repeated,
  // not interpolated. The file's 800 samples fill 1600 of the 16000.
  auto clip = Microphone::Start("", false, 1, 16000);
  ASSERT_NE(clip, nullptr);
  clock().Advance(1);
  std::vector<float> got(16000);
  clip->GetData(got, 0);
  const std::vector<float>& want = original.data();
  EXPECT_EQ(got[0], want[0]);
  EXPECT_EQ(got[7], want[3]);
  EXPECT_EQ(got[1599], want[799]);
  EXPECT_EQ(got[1600], 0.0f);  // after the file's end: silence
  EXPECT_FALSE(Microphone::SetInputFile(file + ".none", &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  // A file that opens but fails to read (this process's memory file, from its start).
  EXPECT_FALSE(Microphone::SetInputFile("/proc/self/mem", &error));
  EXPECT_NE(error.find("cannot read /proc/self/mem"), std::string::npos) << error;
}

TEST_F(AudioSourceTest, TheFirstEnabledListener) {
  EXPECT_EQ(engine::AudioListener::First(), nullptr);
  auto* a = engine::GameObject::Create("A")->AddComponent<engine::AudioListener>();
  auto* b = engine::GameObject::Create("B")->AddComponent<engine::AudioListener>();
  // With two enabled listeners the one added first is returned. Disabling it passes the role on at
  // once, with no frame in between.
  EXPECT_EQ(engine::AudioListener::First(), a);
  a->set_enabled(false);
  EXPECT_EQ(engine::AudioListener::First(), b);
}

}  // namespace
