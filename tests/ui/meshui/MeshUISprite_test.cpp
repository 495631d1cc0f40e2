// Sprites as widgets: what each property raises, the fill in the widget's own space, the snap to the
// sprite's size, batching by the atlas material, and an atlas packed into a bundle drawn by the render pass.
#include "ui/meshui/MeshUISprite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleBuilder.h"
#include "engine/render/RenderPass.h"
#include "engine/uikit/AtlasPacker.h"
#include "ui/meshui/SpriteWorld.h"
#include "ui/meshui/MeshUIDrawCall.h"

namespace {

using Pellux::MeshUI;
using Pellux::MeshUISprite;
using engine::Vector2;
using engine::Vector3;
using Rebuild = MeshUI::RebuildType;

std::vector<Vector3> Positions(const Pellux::BetterList<Vector3>& list) {
  return std::vector<Vector3>(list.buffer(), list.buffer() + list.size());
}
std::vector<Vector2> Uvs(const Pellux::MeshUIGeometry& g) {
  return std::vector<Vector2>(g.uvs.buffer(), g.uvs.buffer() + g.uvs.size());
}
void ExpectNear(const std::vector<Vector2>& got, const std::vector<Vector2>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-6f) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-6f) << i;
  }
}

class MeshUISpriteTest : public kestra_test::SpriteWorld {};

// A default widget draws the whole sprite over (-50, -50) to (50, 50) in its colour, batched by the atlas's
// sprite material.
TEST_F(MeshUISpriteTest, SimpleSpriteFillsTheDefaultWidget) {
  MeshUISprite* s = AddSprite("frame");
  s->SetColor({1, 0.5f, 0.25f, 0.5f});
  Frames(1);
  EXPECT_EQ(Positions(s->LocalVerts()),
            (std::vector<Vector3>{{-50, -50, 0}, {-50, 50, 0}, {50, 50, 0}, {50, -50, 0}}));
  ExpectNear(Uvs(s->Geometry()), {{0.1f, 0.6f}, {0.1f, 0.9f}, {0.3f, 0.9f}, {0.3f, 0.6f}});
  ASSERT_EQ(s->Geometry().colors.size(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s->Geometry().colors[i], (engine::Color{1, 0.5f, 0.25f, 0.5f}));
  ASSERT_NE(s->DrawCall(), nullptr);
  EXPECT_EQ(s->DrawCall()->Material(), atlas()->spriteMaterial());
  EXPECT_EQ(s->DrawCall()->VertCount(), 4);
  EXPECT_EQ(s->GetMaterial(), atlas()->spriteMaterial());
}

// Every content property raises a full rebuild, with no comparison with the old value; the size raises
// only the positions, and the next frame carries out what is pending once.
TEST_F(MeshUISpriteTest, PropertiesRaiseTheirRebuildLevel) {
  MeshUISprite* s = AddSprite("frame");
  Frames(1);
  ASSERT_EQ(s->PendingRebuild(), Rebuild::None);
  const std::vector<std::pair<const char*, std::function<void()>>> fullSetters = {
      {"SpriteName", [&] { s->SetSpriteName("frame"); }},
      {"FillType", [&] { s->SetFillType(s->FillType()); }},
      {"FlipType", [&] { s->SetFlipType(s->FlipType()); }},
      {"FillAmount", [&] { s->SetFillAmount(s->FillAmount()); }},
      {"FillDir", [&] { s->SetFillDir(s->FillDir()); }},
      {"FillInvert", [&] { s->SetFillInvert(s->FillInvert()); }},
      {"Atlas", [&] { s->SetAtlas(s->Atlas()); }},
  };
  for (const auto& [name, set] : fullSetters) {
    SCOPED_TRACE(name);
    set();
    EXPECT_EQ(s->PendingRebuild(), Rebuild::Full);
    Frames(1);
    EXPECT_EQ(s->PendingRebuild(), Rebuild::None);
  }
  // A filled bar emptied to a quarter, then filling from the right.
  s->SetFillType(MeshUISprite::Type::Filled);
  s->SetFillAmount(0.25f);
  Frames(1);
  EXPECT_EQ(Positions(s->LocalVerts()),
            (std::vector<Vector3>{{-50, -50, 0}, {-50, 50, 0}, {-25, 50, 0}, {-25, -50, 0}}));
  ExpectNear(Uvs(s->Geometry()), {{0.1f, 0.6f}, {0.1f, 0.9f}, {0.15f, 0.9f}, {0.15f, 0.6f}});
  s->SetFillInvert(true);
  Frames(1);
  EXPECT_EQ(Positions(s->LocalVerts()), (std::vector<Vector3>{{25, -50, 0}, {25, 50, 0}, {50, 50, 0}, {50, -50, 0}}));
  ExpectNear(Uvs(s->Geometry()), {{0.25f, 0.6f}, {0.25f, 0.9f}, {0.3f, 0.9f}, {0.3f, 0.6f}});
  // Sliced: 36 vertices, and the draw call follows.
  s->SetFillType(MeshUISprite::Type::Sliced);
  Frames(1);
  EXPECT_EQ(s->LocalVerts().size(), 36);
  EXPECT_EQ(s->DrawCall()->VertCount(), 36);
  // A new height moves the positions only, keeping uvs and colours, and fills them the sliced way.
  s->SetHeight(10);
  EXPECT_EQ(s->PendingRebuild(), Rebuild::VertsOnly);
  Frames(1);
  ASSERT_EQ(s->LocalVerts().size(), 36);
  EXPECT_EQ(s->LocalVerts()[4 * 4], (Vector3{-40, -3, 0})) << "the centre quad starts above the 2-unit bottom border";
  EXPECT_EQ(s->LocalVerts()[4 * 4 + 1], (Vector3{-40, -1, 0})) << "and ends below the 6-unit top border";
}

// SnapSize takes the record's size (a mirror sprite twice as wide) and raises the positions only; a sliced
// sprite and a sprite without a record keep their size.
TEST_F(MeshUISpriteTest, SnapSizeFollowsTheSprite) {
  MeshUISprite* s = AddSprite("pair");
  Frames(1);
  s->SnapSize();
  EXPECT_EQ(s->Width(), 30);
  EXPECT_EQ(s->Height(), 20);
  EXPECT_EQ(s->PendingRebuild(), Rebuild::VertsOnly);
  s->SetFillType(MeshUISprite::Type::Mirror);
  s->SnapSize();
  EXPECT_EQ(s->Width(), 60);
  EXPECT_EQ(s->Height(), 20);
  Frames(1);
  ASSERT_EQ(s->LocalVerts().size(), 8);
  EXPECT_EQ(s->LocalVerts()[2], (Vector3{0, 10, 0})) << "the left half ends at the axis";
  // Pixels 100 to 129 of 200, one short at the axis; rows 40 to 60 of 100.
  ExpectNear(Uvs(s->Geometry()), {{0.5f, 0.4f}, {0.5f, 0.6f}, {0.645f, 0.6f}, {0.645f, 0.4f},
                                  {0.645f, 0.4f}, {0.645f, 0.6f}, {0.5f, 0.6f}, {0.5f, 0.4f}});

  s->SetFillType(MeshUISprite::Type::Sliced);
  s->SetWidth(77);
  s->SnapSize();
  EXPECT_EQ(s->Width(), 77);
  s->SetFillType(MeshUISprite::Type::Simple);
  s->SetSpriteName("missing");
  s->SnapSize();
  EXPECT_EQ(s->Width(), 77);
}

// No atlas, an empty name or a name the atlas lacks: nothing drawn. Without an atlas there is no material
// and so no draw call; with one the widget stays in its draw call.
TEST_F(MeshUISpriteTest, MissingSpriteDrawsNothing) {
  MeshUISprite* s = AddSprite("frame");
  Frames(1);
  ASSERT_EQ(s->LocalVerts().size(), 4);
  Pellux::MeshUIDrawCall* dc = s->DrawCall();
  for (const char* name : {"missing", ""}) {
    SCOPED_TRACE(name);
    s->SetSpriteName(name);
    EXPECT_EQ(s->SpriteData(), nullptr);
    Frames(1);
    EXPECT_EQ(s->LocalVerts().size(), 0);
    EXPECT_EQ(s->Geometry().VertCount(), 0);
    EXPECT_EQ(s->DrawCall(), dc);
    EXPECT_EQ(dc->VertCount(), 0);
    EXPECT_EQ(s->GetOuterUv(), (engine::Vector4{0, 0, 0, 0}));
  }
  s->SetSpriteName("frame");
  s->SetAtlas(nullptr);
  EXPECT_EQ(s->SpriteData(), nullptr);
  EXPECT_EQ(s->GetMaterial(), nullptr);
  EXPECT_EQ(s->DrawCall(), nullptr) << "the widget left its draw call";
  EXPECT_FALSE(dc->gameObject()->activeSelf()) << "which was pooled, empty";
  Frames(1);
  EXPECT_EQ(s->LocalVerts().size(), 0);
}

// The record is copied when the name or the atlas is set: sprites the atlas gains later (which move its
// records in memory) leave it intact, and a changed record is picked up only at the next refresh.
TEST_F(MeshUISpriteTest, SpriteRecordIsTakenWhenNameOrAtlasIsSet) {
  MeshUISprite* s = AddSprite("frame");
  for (int i = 0; i < 64; ++i) {
    uikit::UISpriteData more;
    more.name = "more" + std::to_string(i);
    more.width = more.height = 1;
    ASSERT_TRUE(atlas()->AddSprite(more));
  }
  ASSERT_NE(s->SpriteData(), nullptr);
  EXPECT_EQ(s->SpriteData()->width, 40);
  s->SetSpriteName("more3");
  EXPECT_EQ(s->SpriteData()->name, "more3");
  s->SnapSize();
  EXPECT_EQ(s->Width(), 1);
}

// Setting the atlas re-batches at once, even while the sprite is disabled; a sprite of another atlas goes
// to that atlas's draw call, and the old one is pooled once empty.
TEST_F(MeshUISpriteTest, AtlasSetterRebatches) {
  kestra_test::OwnedAtlas other = kestra_test::MakeSpriteAtlas("other");
  MeshUISprite* a = AddSprite("frame");
  MeshUISprite* b = AddSprite("pair");
  Frames(1);
  ASSERT_EQ(a->DrawCall(), b->DrawCall());
  Pellux::MeshUIDrawCall* shared = a->DrawCall();
  EXPECT_EQ(shared->VertCount(), 8);

  b->set_enabled(false);
  EXPECT_EQ(b->DrawCall(), nullptr);
  b->SetAtlas(other.get());
  ASSERT_NE(b->DrawCall(), nullptr) << "batched while disabled";
  EXPECT_EQ(b->DrawCall()->Material(), other->spriteMaterial());

  a->SetAtlas(other.get());
  EXPECT_EQ(a->DrawCall(), b->DrawCall());
  EXPECT_FALSE(shared->gameObject()->activeSelf());
  a->SetAtlas(nullptr);
  b->SetAtlas(nullptr);
}

// A sprite batched while disabled (by setting its atlas) never had its disable step; destroying it must
// still take it out of its root and its draw call, which otherwise keep a pointer to it. Also for a sprite
// on an inactive object, which the engine never wakes.
TEST_F(MeshUISpriteTest, DestroyingASpriteBatchedWhileDisabledLeavesNothingBehind) {
  MeshUISprite* keep = AddSprite("frame");
  for (bool inactiveObject : {false, true}) {
    SCOPED_TRACE(inactiveObject ? "inactive object" : "disabled sprite");
    engine::GameObject* go = engine::GameObject::Create("late");
    go->transform()->SetParent(root_->transform(), false);
    if (inactiveObject) go->SetActive(false);
    auto* s = go->AddComponent<MeshUISprite>();
    s->set_enabled(false);
    s->SetSpriteName("pair");
    s->SetAtlas(atlas());
    ASSERT_NE(s->DrawCall(), nullptr);
    Frames(1);
    engine::Object::DestroyImmediate(go);
    Frames(2);
    ASSERT_NE(keep->DrawCall(), nullptr);
    EXPECT_EQ(keep->DrawCall()->WidgetCount(), 1);
    EXPECT_EQ(keep->DrawCall()->VertCount(), 4);
  }
}

// kestra-bundle's atlas packer makes the atlas; a sliced sprite from it is drawn as one draw call of the
// atlas material with nine quads, whose corners lie where the packer put the sprite.
TEST_F(MeshUISpriteTest, AtlasFromABundleIsDrawnThroughTheRenderPass) {
  const std::string root = dir_->path() + "/content";
  std::filesystem::create_directories(root + "/ui/art");
  const auto write = [](const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  };
  for (const auto& [name, w, h] : {std::tuple{"frame", 24, 16}, std::tuple{"bar", 50, 8}}) {
    engine::Texture2D picture(w, h);
    const std::vector<uint8_t> png = picture.EncodeToPNG();
    write(root + "/ui/art/" + name + ".png", std::string(png.begin(), png.end()));
  }
  write(root + "/build.json", R"({"bundles": [{"name": "ui", "files": ["ui/Hud.atlas.json"]}]})");
  write(root + "/ui/Hud.atlas.json", R"({"images": ["art/frame.png", "art/bar.png"], "maxSize": 64,
    "sprites": {"frame": {"borderLeft": 6, "borderRight": 5, "borderTop": 4, "borderBottom": 3}}})");
  engine::BundleBuildOptions options;
  options.buildFile = root + "/build.json";
  options.outputDir = dir_->path() + "/out";
  options.atlasBuilder = uikit::BuildAtlasFromDescription;
  const engine::BundleBuildResult built = engine::BuildBundles(options);
  ASSERT_TRUE(built.ok) << (built.errors.empty() ? "" : built.errors[0])
                        << (built.contentErrors.empty() ? "" : built.contentErrors[0]);
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(dir_->path() + "/out/ui");
  ASSERT_NE(bundle, nullptr);
  auto* atlas = dynamic_cast<uikit::UIAtlas*>(bundle->LoadAsset("Hud", "UIAtlas"));
  ASSERT_NE(atlas, nullptr);
  const uikit::UISpriteData* frame = atlas->GetSprite("frame");
  ASSERT_NE(frame, nullptr);
  const engine::Texture2D* texture = atlas->texture();
  ASSERT_NE(texture, nullptr);

  MeshUISprite* s = AddSprite("frame", atlas);
  s->SetFillType(MeshUISprite::Type::Sliced);
  s->SetWidth(60);
  s->SetHeight(20);
  Frames(2);
  const engine::CameraRecord* rec = engine::RenderRecord::Of(camera_);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->draws.size(), 1u);
  const engine::DrawRecord& draw = rec->draws[0];
  EXPECT_EQ(draw.indexCount, 9 * 6);
  EXPECT_GE(draw.vertexCount, 36);
  EXPECT_EQ(draw.renderQueue, MeshUI::renderQueueStart);
  EXPECT_EQ(draw.shader, "") << "no mesh-UI shader is loaded in this test";
  ASSERT_TRUE(draw.material);
  EXPECT_EQ(draw.material->mainTexture(), texture) << "the copy draws the atlas texture";

  // The bottom-left corner quad: 6 x 3 units, over the sprite's first 6 columns and bottom 3 rows.
  const float W = static_cast<float>(texture->width()), H = static_cast<float>(texture->height());
  const float s0 = frame->x / W, s1 = (frame->x + 6) / W;
  const float t0 = 1 - (frame->y + frame->height) / H, t1 = 1 - (frame->y + frame->height - 3) / H;
  EXPECT_EQ(Positions(s->LocalVerts()).at(0), (Vector3{-30, -10, 0}));
  EXPECT_EQ(Positions(s->LocalVerts()).at(2), (Vector3{-24, -7, 0}));
  const std::vector<Vector2> uvs = Uvs(s->Geometry());
  ExpectNear(std::vector<Vector2>(uvs.begin(), uvs.begin() + 4), {{s0, t0}, {s0, t1}, {s1, t1}, {s1, t0}});
  // The top-right corner: 5 x 4 units.
  EXPECT_EQ(Positions(s->LocalVerts()).at(32), (Vector3{25, 6, 0}));
  EXPECT_EQ(Positions(s->LocalVerts()).at(34), (Vector3{30, 10, 0}));
  s->SetAtlas(nullptr);
  bundle->Unload(true);
}

}  // namespace
