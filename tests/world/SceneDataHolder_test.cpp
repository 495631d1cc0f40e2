/*
 * Builds small scenes as JSON, loads them through the scene manager and checks what the scene's
 * holder answers. HolderScene puts together the size object, the height boxes and the grid as
 * asked, then the holder that refers to them by id, and Load makes the result the running scene.
 * Ground height is looked up in the grid first, then in the boxes, then taken from the size
 * object, and is 0 without any of them. The other tests cover the named values with their errors
 * and which holder is current when several exist.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/SceneData.h"
#include "engine/scene/SceneManager.h"
#include "support/EngineFixture.h"
#include "support/LogItemCapture.h"
#include "world/SceneDataHolder.h"
#include "world/TerrainNavData.h"

namespace {

using engine::Json;
using Velk::SceneDataHolder;

// A scene as the author stores it: the holder names its size object, its height boxes and its grid.
Json Object(int id, const std::string& name, Json position, Json scale, Json components = Json::array(),
            Json children = Json::array()) {
  return {{"id", id},
          {"name", name},
          {"transform", {{"position", position}, {"scale", scale}}},
          {"components", components},
          {"children", children}};
}

// Each flag adds an object together with its key and reference. keys and values are parallel
// arrays matched by position, so push to both or to neither. A source left out has no key at all,
// which is the case the error messages are tested with.
Json HolderScene(bool withSize, bool withBoxes, bool withGrid) {
  Json objects = Json::array(), keys = Json::array(), values = Json::array();
  if (withSize) {
    // The holder takes x and z of its size from the scale and the height from the position's y,
    // giving (100, 5, 80); the y scale of 1 is not used.
    objects.push_back(Object(10, "TerSize", {50, 5, 40}, {100, 1, 80}));
    keys.push_back("TerSize");
    // The reference is the id given to Object above, so the two numbers must stay equal.
    values.push_back({{"ref", 10}});
  }
  if (withBoxes) {
    // Two boxes that overlap on [9, 12] x [9, 12]: the first child wins there.
    Json boxes = Json::array({Object(21, "low", {10, 2, 10}, {4, 1, 4}), Object(22, "high", {11, 3, 11}, {4, 1, 4})});
    // A box reaches half its scale to each side: "low" covers 10 - 2 = 8 to 12 at height 2, "high"
    // covers 9 to 13 at height 3.
    objects.push_back(Object(20, "TerHeight", {0, 0, 0}, {1, 1, 1}, Json::array(), boxes));
    keys.push_back("TerHeight");
    values.push_back({{"ref", 20}});
  }
  if (withGrid) {
    // Columns 2 and 4 only; column 2 holds rows 3 and 4, column 4 row 4.
    Json grid = {{"type", "Velk.TerrainNavData"},
                 {"fields",
                  {{"heightData",
                    {{"_keys", {2, 4}},
                     {"_values", {{{"_keys", {3, 4}}, {"_values", {7.5, 8.5}}}, {{"_keys", {4}}, {"_values", {9}}}}}}}}}};
    objects.push_back(Object(30, "TerNavData", {0, 0, 0}, {1, 1, 1}, Json::array({grid})));
    keys.push_back("TerNavData");
    values.push_back({{"ref", 30}});
  }
  Json holder = {{"type", "Velk.SceneDataHolder"},
                 {"fields",
                  {{"m_GameObjectDatas", {{"_keys", keys}, {"_values", values}}},
                   {"m_Vector3Datas", {{"_keys", {"spawn"}}, {"_values", {{1, 2, 3}}}}},
                   {"m_IntDatas", {{"_keys", {"level"}}, {"_values", {7}}}},
                   {"m_StringDatas", {{"_keys", {"music"}}, {"_values", {"calm"}}}}}}};
  objects.push_back(Object(1, "SceneData", {0, 0, 0}, {1, 1, 1}, Json::array({holder})));
  return {{"name", "Level"}, {"objects", objects}};
}

class SceneDataHolderTest : public kestra_test::EngineTest {
 protected:
  // Single mode replaces the scene loaded before, so a holder from an earlier Load must not be
  // used again. The expectation does not stop the test, so callers check the returned pointer
  // themselves.
  SceneDataHolder* Load(const Json& scene) {
    engine::SceneDocument doc{"Level", "Level.scene.json", scene, nullptr};
    EXPECT_NE(eng().scenes().LoadDocumentNow(doc, engine::LoadSceneMode::Single), nullptr);
    return SceneDataHolder::singleton();
  }
};

TEST_F(SceneDataHolderTest, GroundHeightFallsFromGridToBoxesToSceneSize) {
  struct Case {
    float x, z, height;
    const char* why;
  };
  // The grid's points are (2, 3) = 7.5, (2, 4) = 8.5 and (4, 4) = 9. For example (3.5, 4.5) rounds
  // to (4, 4), where rounding halves up would give row 5 and miss the grid. 3e9 is beyond a 32-bit
  // int and a NaN equals nothing, so both must end at the size object's height.
  const Case cases[] = {
      {2, 3, 7.5f, "a lattice point of the grid"},
      {2.5f, 3.5f, 8.5f, "halves round to even: column 2, row 4"},
      {3.5f, 4.5f, 9, "halves round to even: column 4, row 4"},
      {2.4f, 3.6f, 8.5f, "nearest lattice point"},
      {10, 10, 2, "off the grid, inside the first box"},
      {12, 12, 2, "on the first box's corner, where the boxes overlap: the first child"},
      {13, 13, 3, "on the second box's corner only"},
      {1.5f, 2.5f, 5, "column 2 without row 2, outside the boxes: the size object's height"},
      {50, 50, 5, "outside everything"},
      {3e9f, 0, 5, "beyond any lattice index"},
      {std::nanf(""), 0, 5, "not a number"},
  };
  SceneDataHolder* h = Load(HolderScene(true, true, true));
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h->terNavData.Get(), nullptr);
  // The length counts columns, 2 and 4, not the three stored points.
  EXPECT_EQ(h->terNavData->GetNavLength(), 2);
  EXPECT_EQ(h->terNavData->gameObject()->layer(), 13) << "the grid's object moves to the scene collider layer";
  EXPECT_EQ(h->m_Size, engine::Vector3(100, 5, 80));
  ASSERT_EQ(h->m_HeightData.size(), 2u);
  EXPECT_EQ(h->m_HeightData[0].minX, 8);
  EXPECT_EQ(h->m_HeightData[0].maxX, 12);
  for (const Case& c : cases) EXPECT_EQ(h->GetSceneHeight(c.x, c.z), c.height) << c.why;
  // The grid itself answers 0 off its lattice, as does the scripts' face for no grid.
  EXPECT_EQ(h->terNavData->GetHeight(10, 10), 0);
  EXPECT_EQ(h->terNavData->GetHeight(2.5f, 3.5f), 8.5f);
  EXPECT_EQ(Velk::TerrainNavDataFunction::GetHeight(h->terNavData.Get(), 4, 4), 9);
  EXPECT_EQ(Velk::TerrainNavDataFunction::GetHeight(nullptr, 4, 4), 0);
}

TEST_F(SceneDataHolderTest, SceneWithoutGridOrBoxesAnswersItsSizeOrZero) {
  SceneDataHolder* h = Load(HolderScene(true, false, false));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetSceneHeight(2, 3), 5);
  // The point lies outside the 100 x 80 area and still gets 5, so the size object's extent does
  // not limit its height.
  EXPECT_EQ(h->GetSceneHeight(-70, 900), 5);
  EXPECT_EQ(h->terNavData.Get(), nullptr);
  EXPECT_TRUE(h->m_HeightData.empty());

  // The capture opens before the load, so messages from loading and from the height query both
  // count. One message for each key means the query does not repeat the error.
  kestra_test::ScopedLogItemCapture items;
  h = Load(HolderScene(false, false, false));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetSceneHeight(2, 3), 0);
  for (const char* key : {"TerSize", "TerHeight", "TerNavData"})
    EXPECT_EQ(items->Count("SceneDataHolder", Kestra::LogSeverity::Error,
                           std::string("GetGameObjectData error!key not exist!key===") + key),
              1)
        << key;
}

TEST_F(SceneDataHolderTest, NamedDataAndItsErrors) {
  SceneDataHolder* h = Load(HolderScene(true, false, false));
  ASSERT_NE(h, nullptr);
  kestra_test::ScopedLogItemCapture items;
  EXPECT_EQ(h->GetIntData("level"), 7);
  EXPECT_EQ(h->GetStringData("music"), "calm");
  EXPECT_EQ(h->GetVector3Data("spawn"), engine::Vector3(1, 2, 3));
  EXPECT_EQ(h->GetGameObjectData("TerSize")->name(), "TerSize");
  // Missing ints and strings throw, while missing vectors and objects log an error and return zero
  // or null, so callers need different handling for each kind.
  EXPECT_THROW(h->GetIntData("absent"), std::out_of_range);
  EXPECT_THROW(h->GetStringData("absent"), std::out_of_range);
  EXPECT_EQ(h->GetVector3Data("absent"), engine::Vector3(0, 0, 0));
  EXPECT_EQ(h->GetGameObjectData("absent"), nullptr);
  EXPECT_EQ(items->Count("SceneDataHolder", Kestra::LogSeverity::Error, "GetVector3Data error!key not exist!key===absent"), 1);
  EXPECT_EQ(items->Count("SceneDataHolder", Kestra::LogSeverity::Error, "GetGameObjectData error!key not exist!key===absent"), 1);
  // Adding never replaces.
  h->AddIntData("new", 1);
  // The rule holds for a key added at run time as well as for those loaded from the scene, and the
  // checks below show that the first values survive.
  EXPECT_THROW(h->AddIntData("new", 2), std::invalid_argument);
  EXPECT_THROW(h->AddIntData("level", 2), std::invalid_argument);
  EXPECT_THROW(h->AddStringData("music", "loud"), std::invalid_argument);
  EXPECT_THROW(h->AddVector3Data("spawn", {0, 0, 0}), std::invalid_argument);
  EXPECT_THROW(h->AddGameObjectData("TerSize", nullptr), std::invalid_argument);
  EXPECT_EQ(h->GetIntData("new"), 1);
  EXPECT_EQ(h->GetIntData("level"), 7);
  // The scripts' face never logs.
  const int before = static_cast<int>(items->items().size());
  // The count taken above already includes the two errors logged by the holder's own getters, so
  // an equal count afterwards means these calls were silent.
  EXPECT_EQ(Velk::SceneDataHolderFunction::GetVector3Data("spawn"), engine::Vector3(1, 2, 3));
  EXPECT_EQ(Velk::SceneDataHolderFunction::GetVector3Data("absent"), engine::Vector3(0, 0, 0));
  EXPECT_EQ(Velk::SceneDataHolderFunction::GetGameObjectData("absent"), nullptr);
  EXPECT_EQ(static_cast<int>(items->items().size()), before);
}

TEST_F(SceneDataHolderTest, CurrentHolderFollowsItsScene) {
  SceneDataHolder* first = Load(HolderScene(true, false, false));
  ASSERT_NE(first, nullptr);
  // A second holder takes over; destroying the first one afterwards leaves the second current.
  auto* other = engine::GameObject::Create("other");
  // Adding the component makes it current at once, without a frame in between.
  auto* second = other->AddComponent<SceneDataHolder>();
  EXPECT_EQ(SceneDataHolder::singleton(), second);
  // A holder that is destroyed may clear the current one only if that is itself; otherwise the
  // second holder would be lost here.
  engine::Object::DestroyImmediate(first->gameObject());
  EXPECT_EQ(SceneDataHolder::singleton(), second);
  engine::Object::DestroyImmediate(other);
  EXPECT_EQ(SceneDataHolder::singleton(), nullptr);
  // With no holder left, the script functions return null and zero instead of going through a null
  // pointer.
  EXPECT_EQ(Velk::SceneDataHolderFunction::GetGameObjectData("TerSize"), nullptr);
  EXPECT_EQ(Velk::SceneDataHolderFunction::GetVector3Data("spawn"), engine::Vector3(0, 0, 0));
}

}  // namespace
