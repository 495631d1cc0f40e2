// Noise profiles as bundle assets: the JSON form read strictly, loaded from a bundle and refused by the
// bundle builder's check with the fault's place.
#include "engine/vcam/NoiseProfileAsset.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "support/EngineFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Some axes, frequencies and phases are left out on purpose, since the test below checks what they
// become. Axes x, y and z map to indices 0, 1 and 2, so "y" under "position" is read as
// position[1].
const char* kShake = R"({"position": {"x": [{"amplitude": 0.5, "frequency": 2}, {"amplitude": 0.1, "frequency": 9, "phase": 1}],
                          "y": [{"amplitude": 0.25}]},
                          "orientation": {"z": [{"amplitude": 3, "frequency": 0.5}]}})";

TEST(NoiseProfileAssetTest, TheJsonFormGivesTheWavesPerAxis) {
  std::string error;
  auto p = engine::ParseNoiseProfile(kShake, error);
  ASSERT_NE(p, nullptr) << error;
  ASSERT_EQ(p->position[0].size(), 2u);
  EXPECT_EQ(p->position[0][1].frequency, 9);
  EXPECT_EQ(p->position[0][1].phase, 1);
  EXPECT_EQ(p->position[1][0].frequency, 1) << "a missing frequency is 1";
  // An axis the JSON doesn't name has an empty list of waves.
  EXPECT_TRUE(p->position[2].empty());
  EXPECT_EQ(p->orientation[2][0].amplitude, 3);
  engine::Vector3 pos, euler;
  // The y axis has one wave with amplitude 0.25, frequency 1 and phase 0. At 0.125 s that is an
  // eighth of a turn, so y = 0.25 × sin(π/4), about 0.177.
  p->Sample(0.125f, 1, 1, pos, euler);
  EXPECT_NEAR(pos.y, 0.25f * std::sin(2 * 3.14159265f * 0.125f), 1e-4);
}

TEST(NoiseProfileAssetTest, FaultsAreRefusedWithTheirPlace) {
  std::string many = R"({"position": {"x": [)";
  // The loop includes the limit itself, so with a limit of 64 the list holds 65 waves, one too
  // many.
  for (size_t i = 0; i <= engine::kMaxNoiseWaves; ++i) many += std::string(i ? "," : "") + "{}";
  many += "]}}";
  // A fault's place is a slash path from the root, with list entries counted from 0. 1e300 is a
  // finite double but lies beyond float's largest value, about 3.4e38, so it is refused with the
  // same message as a string.
  struct Case {
    std::string text, want;
  } cases[] = {
      {"[]", "expected a noise profile object"},
      {R"({"rotation": {}})", "unknown key at /rotation"},
      {R"({"position": {"w": []}})", "unknown axis at /position/w"},
      {R"({"position": {"x": {}}})", "expected a list of waves at /position/x"},
      {R"({"position": {"x": [3]}})", "expected a wave object at /position/x/0"},
      {R"({"position": {"x": [{"amplitude": "big"}]}})", "expected a finite number at /position/x/0/amplitude"},
      {R"({"position": {"x": [{"amplitude": 1e300}]}})", "expected a finite number at /position/x/0/amplitude"},
      {R"({"position": {"x": [{"speed": 1}]}})", "unknown key at /position/x/0/speed"},
      {many, "more than 64 waves at /position/x"},
      {"{", "does not parse"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(engine::ParseNoiseProfile(c.text, error), nullptr) << c.text;
    // Looks for the wanted text inside the message, so the message may say more than that.
    EXPECT_NE(error.find(c.want), std::string::npos) << c.text << " gave: " << error;
  }
}

class NoiseProfileBundleTest : public kestra_test::EngineTest {};

TEST_F(NoiseProfileBundleTest, ProfilesLoadFromBundles) {
  const std::string text = kShake;
  // The second entry holds the JSON text [], a list where an object is expected. The bundle is
  // still written and loaded, and the good profile beside it stays usable.
  const Bytes bundle = engine::WriteBundle(
      "cameras", {{engine::AssetKind::NoiseProfile, "cameras/Shake.noise.json", Bytes(text.begin(), text.end())},
                  {engine::AssetKind::NoiseProfile, "cameras/Bad.noise.json", Bytes{'[', ']'}}});
  engine::AssetBundle* b = engine::AssetBundle::LoadFromMemory(bundle);
  ASSERT_NE(b, nullptr);
  // The asset is found by its file name without the folder and without ".noise.json".
  auto* shake = b->LoadAsset<engine::NoiseProfile>("Shake");
  ASSERT_NE(shake, nullptr);
  EXPECT_EQ(shake->position[0].size(), 2u);
  kestra_test::LogCapture log;
  // A profile that doesn't parse comes back as null to the caller instead of as an empty profile.
  EXPECT_EQ(b->LoadAsset<engine::NoiseProfile>("Bad"), nullptr);
  b->Unload(true);
  EXPECT_STREQ(engine::AssetKindName(engine::AssetKind::NoiseProfile), "noise");
}

}  // namespace
