// Audio clips from WAV entries of bundles: loaded with their format, refused with the reason when malformed,
// and checked by the bundle builder.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleBuilder.h"
#include "engine/audio/AudioSource.h"
#include "support/EngineFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads the whole file in binary mode, so the bytes arrive unchanged. A name that cannot be opened
// gives an empty vector, not an error.
Bytes ReadData(const std::string& name) {
  std::ifstream in(std::string(KESTRA_TEST_DATA) + "/audio/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AudioClipAssetsTest : public kestra_test::EngineTest {};

TEST_F(AudioClipAssetsTest, ClipsLoadFromBundlesAndPlay) {
  Bytes tone = ReadData("tone.wav");
  // The first 60 bytes keep the header but drop nearly all the samples. The header still claims
  // 800 samples of 2 bytes, which is the 1600 bytes named in the expected message.
  Bytes cut(tone.begin(), tone.begin() + 60);
  const Bytes bundle = engine::WriteBundle("sfx", {{engine::AssetKind::AudioClip, "sfx/tone.wav", tone},
                                                   {engine::AssetKind::AudioClip, "sfx/list.wav", ReadData("list.wav")},
                                                   {engine::AssetKind::AudioClip, "sfx/cut.wav", cut}});
  engine::AssetBundle* b = engine::AssetBundle::LoadFromMemory(bundle);
  ASSERT_NE(b, nullptr);
  // The entry was written as sfx/tone.wav; the lookup works by the bare name, without folder or
  // extension.
  auto* clip = b->LoadAsset<engine::AudioClip>("tone");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name(), "tone");
  EXPECT_EQ(clip->samples(), 800);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_EQ(clip->frequency(), 8000);
  EXPECT_FLOAT_EQ(clip->length(), 0.1f);
  // Reading starts at sample 1 because a sine's sample 0 is zero and would look like silence.
  // Sample 1 is 12000 * sin(0.3456) / 32768, about 0.124.
  std::vector<float> s(3);
  clip->GetData(s, 1);
  EXPECT_NEAR(s[0], 12000 * std::sin(2 * M_PI * 440 / 8000) / 32768, 1e-3);
  auto* listed = b->LoadAsset<engine::AudioClip>("list");
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->samples(), 160);
  // One malformed entry does not spoil the bundle: the bundle itself loaded and its other clips
  // came out, and only this request gives null, with the reason in the log.
  EXPECT_EQ(b->LoadAsset<engine::AudioClip>("cut"), nullptr);
  EXPECT_TRUE(log_->Contains("cut.wav"));
  EXPECT_TRUE(log_->Contains("claims 1600 bytes, past the end of the file"));

  clock().autoAdvance = false;
  auto* source = engine::GameObject::Create("Speaker")->AddComponent<engine::AudioSource>();
  source->set_clip(clip);
  source->Play();
  // 0.05 s at 8000 samples a second is 400 samples, half of the clip, so the source is still
  // playing when the unload takes the clip from it.
  clock().Advance(0.05);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->timeSamples(), 400);
  engine::AssetBundle::UnloadAllAssetBundles(true);
  EXPECT_EQ(source->clip(), nullptr);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioClipAssetsTest, TheBundleBuilderTakesAndChecksWavFiles) {
  const std::string content = *dir_ / "content";
  std::filesystem::create_directories(content);
  std::filesystem::copy_file(std::string(KESTRA_TEST_DATA) + "/audio/tone.wav", content + "/tone.wav");
  const std::string build = *dir_ / "build.json";
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before BuildBundles reads it.
  std::ofstream(build) << R"({"bundles": [{"name": "sfx", "files": ["tone.wav"]}]})";
  engine::BundleBuildOptions o;
  o.buildFile = build;
  o.contentRoot = content;
  o.outputDir = *dir_ / "out";
  auto r = engine::BuildBundles(o);
  ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
  engine::AssetBundle* b = engine::AssetBundle::LoadFromFile(*dir_ / "out/sfx");
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b->LoadAsset<engine::AudioClip>("tone"), nullptr);
  engine::AssetBundle::UnloadAllAssetBundles(true);

  // The length 12 is given because the text holds zero bytes, at which a plain C string would end.
  // The RIFF size of 4 covers just the WAVE tag, so no chunk follows.
  std::ofstream(content + "/bad.wav") << std::string("RIFF\x04\x00\x00\x00WAVE", 12);
  std::ofstream(build) << R"({"bundles": [{"name": "sfx", "files": ["bad.wav"]}]})";
  r = engine::BuildBundles(o);
  EXPECT_FALSE(r.ok);
  // Both error lists are joined, so the check holds whichever of them carries the complaint.
  std::string all;
  for (const auto& e : r.errors) all += e + "\n";
  for (const auto& e : r.contentErrors) all += e + "\n";
  EXPECT_NE(all.find("bad.wav"), std::string::npos) << all;
  EXPECT_NE(all.find("no \"fmt \" chunk"), std::string::npos) << all;
}

}  // namespace
