#include "assets/UnreferenceAssetsField.h"

#include <gtest/gtest.h>

#include "PoolWorld.h"
#include "engine/render/Texture.h"

namespace {

using Pellux::UnreferenceMaterialField;
using Pellux::UnreferenceTexturelField;

class UnreferenceAssetsFieldThreads : public kestra_test::PoolWorld {
 protected:
  // The installed loader, counting the loads it starts.
  void SetUp() override {
    PoolWorld::SetUp();
    installed_ = Pellux::UnreferenceAssetFieldFuncs::SerializeStringToAssetFunc;
    ASSERT_TRUE(installed_);
    Pellux::UnreferenceAssetFieldFuncs::SerializeStringToAssetFunc =
        [this](const std::string& key, Pellux::UnreferenceAssetFieldFuncs::AssetCallback callback) {
          ++loads_;
          installed_(key, std::move(callback));
        };
  }
  void TearDown() override {
    Pellux::UnreferenceAssetFieldFuncs::SerializeStringToAssetFunc = installed_;
    PoolWorld::TearDown();
  }
  std::function<void(const std::string&, Pellux::UnreferenceAssetFieldFuncs::AssetCallback)> installed_;
  int loads_ = 0;
};

// The loader is installed when the player starts. Three requests made before the load ends share one load
// and are answered in call order; later ones are answered at once.
TEST_F(UnreferenceAssetsFieldThreads, LoadsOnceOnDemandAndAnswersInOrder) {
  UnreferenceTexturelField field("UI/Icon");
  EXPECT_FALSE(field.IsEmpty());
  EXPECT_EQ(field.AssetKey(), "UI/Icon");
  std::vector<std::pair<int, engine::Texture*>> answers;
  for (int i = 1; i <= 3; ++i) field.GetAsset([&answers, i](engine::Texture* t) { answers.emplace_back(i, t); });
  EXPECT_TRUE(field.isLoading);
  EXPECT_EQ(loads_, 1);
  ASSERT_TRUE(RunUntil([&] { return answers.size() == 3; }));
  ASSERT_NE(answers[0].second, nullptr);
  EXPECT_EQ(answers[0].second->width(), 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(answers[i].first, i + 1);
    EXPECT_EQ(answers[i].second, answers[0].second);
  }
  EXPECT_FALSE(field.isLoading);
  engine::Texture* atOnce = nullptr;
  field.GetAsset([&](engine::Texture* t) { atOnce = t; });
  EXPECT_EQ(atOnce, answers[0].second);
  EXPECT_EQ(loads_, 1);
}

// An empty key answers null at once; a missing asset or one of another type answers null, and the next
// request loads again.
TEST_F(UnreferenceAssetsFieldThreads, EmptyMissingAndWrongTypeAnswerNull) {
  UnreferenceMaterialField empty;
  EXPECT_TRUE(empty.IsEmpty());
  bool answered = false;
  empty.GetAsset([&](engine::Material* m) { answered = m == nullptr; });
  EXPECT_TRUE(answered);
  EXPECT_EQ(loads_, 0);

  for (const char* key : {"UI/Nothing", "UI/Icon"}) {
    SCOPED_TRACE(key);
    UnreferenceMaterialField field(key);
    int calls = 0;
    engine::Material* got = nullptr;
    field.GetAsset([&](engine::Material* m) {
      ++calls;
      got = m;
    });
    ASSERT_TRUE(RunUntil([&] { return calls == 1; }));
    EXPECT_EQ(got, nullptr);
    const int before = loads_;
    field.GetAsset([&](engine::Material*) { ++calls; });
    EXPECT_EQ(loads_, before + 1) << "a field that got null loads again";
    ASSERT_TRUE(RunUntil([&] { return calls == 2; }));
  }
  EXPECT_EQ(loads_, 4);

  UnreferenceMaterialField glow("UI/Glow");
  engine::Material* material = nullptr;
  glow.GetAsset([&](engine::Material* m) { material = m; });
  ASSERT_TRUE(RunUntil([&] { return material != nullptr; }));
  EXPECT_EQ(material->renderQueue, 3000);
}

// Fields read from a configuration object's JSON; one that goes away while its asset loads is not called
// back into.
TEST_F(UnreferenceAssetsFieldThreads, SerialisedByKeyAndSafeToDropWhileLoading) {
  engine::FieldReader reader;
  UnreferenceMaterialField read;
  ASSERT_TRUE(engine::FieldTraits<UnreferenceMaterialField>::Read(engine::Json{{"assetKey", "UI/Glow"}}, read, reader));
  EXPECT_EQ(read.AssetKey(), "UI/Glow");
  engine::FieldWriter writer;
  EXPECT_EQ(engine::FieldTraits<UnreferenceMaterialField>::Write(read, writer), (engine::Json{{"assetKey", "UI/Glow"}}));
  EXPECT_FALSE(engine::FieldTraits<UnreferenceMaterialField>::Read(engine::Json(3), read, reader));

  bool called = false;
  auto dropped = std::make_unique<UnreferenceTexturelField>("UI/Icon");
  dropped->GetAsset([&](engine::Texture*) { called = true; });
  dropped.reset();
  UnreferenceTexturelField other("UI/Icon");
  bool otherDone = false;
  other.GetAsset([&](engine::Texture* t) { otherDone = t != nullptr; });
  ASSERT_TRUE(RunUntil([&] { return otherDone; }));
  Frames(2);
  EXPECT_FALSE(called);
}

}  // namespace
