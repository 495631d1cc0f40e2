// The two shader holders over the "shaders" bundle of tests/data/shaders (its map names a shader twice,
// gives one entry no asset name and one an asset that the bundle lacks) and the engine's search.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "assets/AssetManager.h"
#include "engine/assets/AssetBundle.h"
#include "render/ShaderHolder.h"
#include "support/AssetWorld.h"
#include "support/LogItemCapture.h"

namespace {

// A shader the engine knows by name without any bundle (one built into the application).
struct EngineShader {
  explicit EngineShader(const std::string& name) { shader.set_name(name); }
  engine::Shader shader;
};

class ShaderHolderTest : public kestra_test::AssetWorld {
 protected:
  std::string BuildFile() const override { return std::string(KESTRA_TEST_DATA) + "/shaders/build.json"; }
  void SetUp() override {
    AssetWorld::SetUp();
    holder().Clean();
  }
  void TearDown() override {
    holder().Clean();
    AssetWorld::TearDown();
  }
  static Velk::ShaderHolder& holder() { return Velk::ShaderHolder::Singleton(); }
};

TEST_F(ShaderHolderTest, BeforeTheManifestTheEngineAnswersAndNothingIsCached) {
  EngineShader unlit("Unlit/Texture");
  ASSERT_FALSE(Kestra::AssetManager::HasManifest());
  EXPECT_EQ(holder().AB(), nullptr);
  EXPECT_EQ(holder().Find("Unlit/Texture"), engine::Shader::Find("Unlit/Texture"));
  EXPECT_NE(holder().Find("Unlit/Texture"), nullptr);
  // The bundle's shader is unknown to the engine before the bundle loads; that answer is not kept.
  EXPECT_EQ(holder().Find("Pellux/MeshUIText"), nullptr);

  Boot();
  engine::Shader* text = holder().Find("Pellux/MeshUIText");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->source, "text");
  EXPECT_NE(engine::AssetBundle::FindLoaded("shaders"), nullptr);
  EXPECT_EQ(holder().Find("Pellux/MeshUIText"), text);
}

TEST_F(ShaderHolderTest, MapEntriesAndTheirFallbacks) {
  EngineShader unlit("Unlit/Texture");
  Boot();
  ASSERT_NE(holder().BM(), nullptr);
  EXPECT_EQ(holder().BM()->data.size(), 5u);

  // Two entries of one shader name: the first one's asset.
  engine::Shader* dup = holder().Find("Pellux/Dup");
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(dup->source, "first");
  // No asset name: the engine's shader.
  EXPECT_EQ(holder().Find("Unlit/Texture"), engine::Shader::Find("Unlit/Texture"));
  // An asset that the bundle lacks, and a name the map lacks: the engine knows neither, and that empty answer
  // is kept even when such a shader turns up later.
  for (const char* name : {"Pellux/Missing", "Pellux/NotInTheMap"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(holder().Find(name), nullptr);
    EngineShader late(name);
    EXPECT_EQ(engine::Shader::Find(name), &late.shader);
    EXPECT_EQ(holder().Find(name), nullptr);
  }
}

TEST_F(ShaderHolderTest, CleanForgetsTheAnswersAndTheBundle) {
  Boot();
  EXPECT_EQ(holder().Find("Pellux/Missing"), nullptr);
  engine::AssetBundle* first = holder().AB();
  ASSERT_NE(first, nullptr);
  engine::Ref<engine::Shader> text(holder().Find("Pellux/MeshUIText"));
  ASSERT_TRUE(static_cast<bool>(text));

  holder().Clean();
  // The bundle stays loaded, with its assets: Clean only lets go of it.
  EXPECT_EQ(engine::AssetBundle::FindLoaded("shaders"), first);
  EXPECT_TRUE(static_cast<bool>(text));
  EngineShader late("Pellux/Missing");
  EXPECT_EQ(holder().Find("Pellux/Missing"), &late.shader) << "the empty answer went";
  EXPECT_EQ(holder().AB(), first) << "taken again from the asset manager, the same loaded bundle";
  ASSERT_NE(holder().BM(), nullptr);
  EXPECT_EQ(holder().BM()->data.size(), 5u) << "the map read again";
  EXPECT_EQ(holder().Find("Pellux/MeshUIText"), text.Get());
}

TEST_F(ShaderHolderTest, AShaderDestroyedWithItsBundleIsLookedUpAgain) {
  Boot();
  engine::Ref<engine::Shader> text(holder().Find("Pellux/MeshUIText"));
  ASSERT_TRUE(static_cast<bool>(text));
  // The bundle goes with its assets, and the asset framework starts over.
  engine::AssetBundle::FindLoaded("shaders")->Unload(true);
  ASSERT_FALSE(static_cast<bool>(text));
  Kestra::AssetManager::Reset();
  Boot();
  engine::Shader* again = holder().Find("Pellux/MeshUIText");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->source, "text");
}

TEST_F(ShaderHolderTest, ScriptHolderCachesEngineShadersAndLogsEveryMiss) {
  kestra_test::ScopedLogItemCapture capture;
  auto& scripts = DorvFramework::ShaderHolder::Singleton();
  EngineShader color("Unlit/Color");
  EXPECT_EQ(scripts.Get("Unlit/Color"), engine::Shader::Find("Unlit/Color"));
  EXPECT_EQ(scripts.Get("Unlit/Color"), engine::Shader::Find("Unlit/Color"));

  const std::string missing = "Pellux/ScriptsMiss";
  EXPECT_EQ(scripts.Get(missing), nullptr);
  EXPECT_EQ(scripts.Get(missing), nullptr);
  EXPECT_EQ(capture->Count("ShaderHolder", Kestra::LogSeverity::Error, "Get shader error!Shader Not Exist:" + missing), 2);
  // A miss is not kept: once the engine has the shader, it is found; once it is gone, it is missed again.
  {
    EngineShader late(missing);
    EXPECT_EQ(scripts.Get(missing), &late.shader);
    EXPECT_EQ(scripts.Get(missing), &late.shader);
  }
  EXPECT_EQ(scripts.Get(missing), nullptr);
  EXPECT_EQ(capture->Count("ShaderHolder", Kestra::LogSeverity::Error, "Get shader error!Shader Not Exist:" + missing), 3);
}

// A "shaders" bundle whose "ShaderBundleMap" is cut off: the map reads as empty, reported once, and every
// name goes to the engine's search.
class BrokenShaderMapTest : public ShaderHolderTest {
 protected:
  std::string BuildFile() const override { return std::string(KESTRA_TEST_DATA) + "/shaders-broken/build.json"; }
};

TEST_F(BrokenShaderMapTest, ABrokenMapIsReportedOnceAndNamesGoToTheEngine) {
  EngineShader unlit("Unlit/Texture");
  Boot();
  const Velk::ShaderHolder::BundleMap* map = holder().BM();
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->data.empty());
  EXPECT_TRUE(map->shaderNameLookup.empty());
  EXPECT_EQ(log_->Count("ShaderHolder::BM error!ShaderBundleMap is broken: not a JSON object"), 1);
  EXPECT_EQ(holder().Find("Pellux/MeshUIText"), engine::Shader::Find("Pellux/MeshUIText")) << "the engine's answer";
  EXPECT_EQ(holder().Find("Unlit/Texture"), &unlit.shader);
  EXPECT_EQ(holder().BM(), map);
  EXPECT_EQ(log_->Count("ShaderHolder::BM error!"), 1) << "not read and reported again";
  log_->Clear();
}

}  // namespace
