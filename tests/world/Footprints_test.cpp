// Footprints: the atlas tiles, a print's corners, tile order and expiry, the ring of slots and the refused
// print indices.
#include "world/Footprints.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "support/EngineFixture.h"
#include "support/LogItemCapture.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using Kestra::Footprints;

// Builds holders with a chosen number of slots, so the ring can be filled and wrapped with a few
// prints.
class FootprintsTest : public kestra_test::EngineTest {
 protected:
  // The object is inactive while the component is added, so maxFootprints is set before wake-up
  // sizes the buffers; set later, it would not change the number of slots.
  Footprints* Make(int slots) {
    auto* go = engine::GameObject::Create("prints");
    go->SetActive(false);
    auto* f = go->AddComponent<Footprints>();
    f->maxFootprints = slots;
    go->SetActive(true);
    return f;
  }
};

TEST_F(FootprintsTest, APrintsCornersTilesAndExpiry) {
  Footprints* f = Make(4);
  ASSERT_EQ(Footprints::Instance(), f);
  ASSERT_NE(f->mesh(), nullptr);
  EXPECT_EQ(f->mesh()->name(), "Footprints Mesh");
  // Two rows of four tiles with four corners each make 32 entries. Tile 5 starts at 5 * 4 = 20 and
  // spans u 0.25 to 0.5 and v 0.5 to 1, stored right before left and bottom before top.
  ASSERT_EQ(f->atlas().size(), 2u * 4u * 4u);
  // tile 5 is row 1, column 1 of 2 x 4
  EXPECT_EQ(f->atlas()[20], Vector2(0.5f, 0.5f));
  EXPECT_EQ(f->atlas()[21], Vector2(0.25f, 0.5f));
  EXPECT_EQ(f->atlas()[22], Vector2(0.5f, 1.0f));
  EXPECT_EQ(f->atlas()[23], Vector2(0.25f, 1.0f));

  // Moves the level clock off zero, so an expiry that left out the current time would not pass.
  Frames(3);
  const float now = engine::Time::timeSinceLevelLoad();
  f->AddFootprint({10, 0, 0}, {0, 0, 1}, {1, 0, 0}, {2, 4}, 5, false, 3, 0.5f);
  const auto& v = f->mesh()->vertices();
  // Width 2 gives 10 - 1 = 9 and 10 + 1 = 11 along the right vector, length 4 gives 2 and -2 along
  // forward, and the print is lifted 0.02 off the ground.
  EXPECT_EQ(v[0], Vector3(9, 0.02f, 2));
  EXPECT_EQ(v[1], Vector3(11, 0.02f, 2));
  EXPECT_EQ(v[2], Vector3(9, 0.02f, -2));
  EXPECT_EQ(v[3], Vector3(11, 0.02f, -2));
  const auto& uv = f->mesh()->uv();
  EXPECT_EQ(uv[0], f->atlas()[21]) << "not mirrored: a1, a0, a3, a2";
  EXPECT_EQ(uv[1], f->atlas()[20]);
  EXPECT_EQ(uv[2], f->atlas()[23]);
  EXPECT_EQ(uv[3], f->atlas()[22]);
  EXPECT_NEAR(f->mesh()->uv2()[2].x, now + 3, 1e-5);
  EXPECT_EQ(f->mesh()->uv2()[2].y, 0.5f);
  EXPECT_EQ(f->mesh()->normals()[3], Vector3(0, 1, 0));
  std::vector<int> tri = f->mesh()->triangles();
  EXPECT_EQ(std::vector<int>(tri.begin(), tri.begin() + 6), (std::vector<int>{0, 1, 2, 2, 1, 3}));
  EXPECT_NEAR(f->mesh()->bounds().center.x, 10, 1e-4) << "bounds follow the prints";

  // The second print takes slot 1, whose vertices start at index 4; tile 0 starts at atlas entry
  // 0.
  f->AddFootprint({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 1}, 0, true, 1, 1);
  EXPECT_EQ(f->mesh()->uv()[4], f->atlas()[0]) << "mirrored: a0, a1, a2, a3";
}

TEST_F(FootprintsTest, TheRingOverwritesTheOldestAndBadIndicesAreRefused) {
  Footprints* f = Make(2);
  // Prints at x = 0, 1 and 2 go to slots 0, 1 and 0 again. Width 1 puts each left edge at x - 0.5.
  for (int i = 0; i < 3; ++i) f->AddFootprint({static_cast<float>(i), 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 1}, 0, false, 1, 1);
  EXPECT_EQ(f->nextSlot(), 1);
  EXPECT_NEAR(f->mesh()->vertices()[0].x, 2 - 0.5f, 1e-5) << "the third print took the first slot";
  EXPECT_NEAR(f->mesh()->vertices()[4].x, 1 - 0.5f, 1e-5);

  kestra_test::ScopedLogItemCapture items;
  // 8 is the first index past the 2 * 4 tiles.
  for (int bad : {8, -1, -1000}) {
    f->AddFootprint({}, {0, 0, 1}, {1, 0, 0}, {1, 1}, bad, false, 1, 1);
    EXPECT_EQ(items->Count("Footprints", Kestra::LogSeverity::Warning,
                           "The print index is out of the range: " + std::to_string(bad)), 1) << bad;
  }
  EXPECT_EQ(f->nextSlot(), 1) << "nothing added";

  // A slot count raised after wake-up keeps the ring within the slots the buffers were made for.
  f->maxFootprints = 50;
  // From slot 1 the five prints take 1, 0, 1, 0, 1, so the next is 0; the mesh keeps 2 * 4 = 8
  // vertices.
  for (int i = 0; i < 5; ++i) f->AddFootprint({}, {0, 0, 1}, {1, 0, 0}, {1, 1}, 0, false, 1, 1);
  EXPECT_EQ(f->nextSlot(), 0);
  EXPECT_EQ(f->mesh()->vertexCount(), 8);

  engine::Object::DestroyImmediate(f->gameObject());
  EXPECT_EQ(Footprints::Instance(), nullptr);
}

}  // namespace
