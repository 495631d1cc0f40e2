// The small effect components on the player loop: paused particle systems, emitting from a mesh above,
// scrolling and fixed texture offsets, sprite and texture-sheet flip-books and wrap modes, and the sprite
// flip-book's script face.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaValue.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneData.h"
#include "engine/scene/SceneManager.h"
#include "engine/uikit/UIAtlas.h"
#include "engine/uikit/UIWidget.h"
#include "render/SmallEffects.h"
#include "support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Vector2;

// The components under test work on the player loop, so a test sets their fields, runs frames and
// then looks at the result. With the step from SetUp, n frames are n tenths of a second of game
// time, for example 0.3 s after Frames(3). A test that depends on other times sets its own step
// first.
class SmallEffectsTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Frames(1);  // the first frame has no time
    clock().set_step(0.1);
  }
  // An object with a mesh renderer over the given number of shared materials.
  engine::MeshRenderer* Rendered(const std::string& name, int materials) {
    GameObject* go = GameObject::Create(name);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    for (int i = 0; i < materials; ++i) {
      // The index into shared_ runs on over all calls in one test, while the names start again at
      // shared0. After a call for two materials, the first material of the next call is
      // shared_[2].
      auto& m = shared_.emplace_back(std::make_unique<engine::Material>());
      m->set_name("shared" + std::to_string(i));
      r->sharedMaterials.emplace_back(m.get());
    }
    return r;
  }
  // Owns the materials that the renderers point to. They are held by pointer so that a later
  // Rendered call, which may grow the vector, does not move the ones already handed out.
  std::vector<std::unique_ptr<engine::Material>> shared_;
};

// Offsets come from float steps and products, so they are compared with a small tolerance instead
// of exactly.
void ExpectVec(Vector2 got, Vector2 want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
}

// One control on the parent is enough for both systems: the child has none of its own, yet it must
// be paused too.
TEST_F(SmallEffectsTest, StopControlKeepsTheSystemAndItsChildrenPaused) {
  GameObject* go = GameObject::Create("Fx");
  auto* ps = go->AddComponent<engine::ParticleSystem>();
  GameObject* child = GameObject::Create("Child");
  child->transform()->SetParent(go->transform(), false);
  auto* inner = child->AddComponent<engine::ParticleSystem>();
  go->AddComponent<Velk::ParticleSystemStopControl>();
  Frames(1);
  EXPECT_TRUE(ps->isPaused());
  EXPECT_TRUE(inner->isPaused());
  // Starting the system by hand must not last. The next frame has to pause it again, which a
  // component that paused just once at its start would fail to do.
  ps->Play(false);
  Frames(1);
  EXPECT_TRUE(ps->isPaused());
  // Without a system on its object it does nothing.
  GameObject::Create("Empty")->AddComponent<Velk::ParticleSystemStopControl>();
  Frames(1);
}

// Each case builds a chain of Body with a skinned mesh, Weapon with a plain mesh, and Sparks with
// the particle system, so the kind of mesh taken shows which level was reached.
TEST_F(SmallEffectsTest, ShapeMeshTakesTheMeshOfTheObjectThatManyLevelsUp) {
  engine::Mesh skinMesh, filterMesh;
  struct Case {
    int meshLayer;
    const char* takes;  // "skin", "mesh" or "" for nothing
  };
  // Layer 0 is the parent and layer 1 the object above it. Layer -1 is the effect's own object,
  // which has no mesh, and 2 and 7 lie above the top of the chain, so these three cases take
  // nothing.
  for (const Case& c : {Case{1, "skin"}, Case{0, "mesh"}, Case{-1, ""}, Case{2, ""}, Case{7, ""}}) {
    SCOPED_TRACE(c.meshLayer);
    GameObject* grand = GameObject::Create("Body");
    auto* smr = grand->AddComponent<engine::SkinnedMeshRenderer>();
    smr->sharedMesh = engine::Ref<engine::Mesh>(&skinMesh);
    GameObject* parent = GameObject::Create("Weapon");
    parent->transform()->SetParent(grand->transform(), false);
    parent->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Ref<engine::Mesh>(&filterMesh);
    auto* mr = parent->AddComponent<engine::MeshRenderer>();
    GameObject* fx = GameObject::Create("Sparks");
    fx->transform()->SetParent(parent->transform(), false);
    auto* ps = fx->AddComponent<engine::ParticleSystem>();
    fx->AddComponent<engine::ParticleSystemRenderer>();  // its own renderer is no mesh
    auto* shapeMesh = fx->AddComponent<DorvFramework::ParticleSystemShapeMesh>();
    shapeMesh->meshLayer = c.meshLayer;
    Frames(1);
    // The component raises its own field by one, also when it finds no mesh: 1 becomes 2, -1
    // becomes 0 and 7 becomes 8. Code that reads meshLayer after the first frame therefore does
    // not see the value that was set.
    EXPECT_EQ(shapeMesh->meshLayer, c.meshLayer + 1);
    const std::string takes = c.takes;
    // The mesh is filled in for both kinds, but just the renderer that fits the kind is set; the
    // other one stays null.
    EXPECT_EQ(ps->shape.mesh.Get(), takes == "skin" ? &skinMesh : takes == "mesh" ? &filterMesh : nullptr);
    EXPECT_EQ(ps->shape.skinnedMeshRenderer.Get(), takes == "skin" ? smr : nullptr);
    EXPECT_EQ(ps->shape.meshRenderer.Get(), takes == "mesh" ? mr : nullptr);
    // The chain goes before the next case builds one with the same names.
    engine::Object::DestroyImmediate(grand);
  }
  // Without a particle system it does nothing.
  GameObject::Create("Plain")->AddComponent<DorvFramework::ParticleSystemShapeMesh>();
  Frames(1);
}

TEST_F(SmallEffectsTest, ScrollUvScrollsItsMaterialInstanceAndWrapsIntoZeroToOne) {
  engine::MeshRenderer* r = Rendered("Water", 2);
  auto* other = Rendered("Other", 0);
  // A second renderer uses the same shared material, so the test can show at its end that
  // scrolling one object leaves the other alone.
  other->sharedMaterials.push_back(r->sharedMaterials[1]);
  // Fields as a template sets them, before the component wakes: build it inactive.
  r->gameObject()->SetActive(false);
  auto* scroll = r->gameObject()->AddComponent<ScrollUv>();
  scroll->materialIndex = 1;
  scroll->_uvScrolls = {{"_MainTex", {2.5f, 0}}, {"_Mask", {-0.25f, 0.75f}}};
  // Waking puts an instance into slot 1 of the renderer, so the original is remembered here for
  // the comparisons below.
  engine::Material* shared = shared_[1].get();
  r->gameObject()->SetActive(true);
  ASSERT_NE(scroll->_dstMat.Get(), nullptr);
  EXPECT_NE(scroll->_dstMat.Get(), shared);
  EXPECT_EQ(r->sharedMaterials[1].Get(), scroll->_dstMat.Get());
  Frames(3);  // 0.3 s
  ExpectVec(scroll->_dstMat->GetTextureOffset("_MainTex"), {0.75f, 0});
  // Speed times 0.3 s gives -0.075 and 0.225. The negative value is wrapped by adding one, which
  // makes 0.925, so scrolling backwards also stays within zero to one.
  ExpectVec(scroll->_dstMat->GetTextureOffset("_Mask"), {0.925f, 0.225f});
  Frames(10);  // 1.3 s: 3.25 and -0.325, 0.975 wrapped
  ExpectVec(scroll->_uvPos[0], {0.25f, 0});
  ExpectVec(scroll->_uvPos[1], {0.675f, 0.975f});
  ExpectVec(shared->GetTextureOffset("_MainTex"), {0, 0});  // the shared material and its other user
  EXPECT_EQ(other->sharedMaterials[0].Get(), shared);

  // An empty list does nothing; an index past the materials is logged and the component does nothing.
  auto* idle = Rendered("Idle", 1)->gameObject()->AddComponent<ScrollUv>();
  Frames(1);
  EXPECT_TRUE(idle->_uvPos.empty());
  engine::MeshRenderer* bad = Rendered("Bad", 1);
  bad->gameObject()->SetActive(false);
  auto* wrong = bad->gameObject()->AddComponent<ScrollUv>();
  wrong->materialIndex = 3;
  wrong->_uvScrolls = {{"_MainTex", {1, 1}}};
  bad->gameObject()->SetActive(true);
  // The message is there before another frame runs, so the index is checked on waking. The frame
  // after it shows that the component then stays idle, without a material.
  EXPECT_TRUE(log_->Contains("ScrollUv: material index 3 is outside the 1 materials of the renderer on Bad"));
  Frames(1);
  EXPECT_EQ(wrong->_dstMat.Get(), nullptr);
}

// A field that an entry leaves out keeps its default: the first entry names no texture and gets
// _MainTex, the second gives no offset and gets zero.
TEST_F(SmallEffectsTest, ScrollEntriesComeFromTemplates) {
  engine::SceneDocument doc;
  std::string error;
  ASSERT_TRUE(engine::ParseSceneDocument(R"({"root": {"name": "Fx", "components": [
    {"type": "ScrollUv", "fields": {"materialIndex": 1, "_uvScrolls": [{"uvOffset": [0.5, 0.25]},
                                                                      {"texName": "_Mask"}]}}]}})",
                                         "fx.json", doc, error))
      << error;
  engine::BuildResult built = engine::BuildObjects(doc, engine::SceneManager::GetActiveScene(), nullptr, true);
  ASSERT_TRUE(built.errors.empty()) << built.errors.front();
  auto* scroll = built.roots[0]->GetComponent<ScrollUv>();
  ASSERT_EQ(scroll->_uvScrolls.size(), 2u);
  EXPECT_EQ(scroll->_uvScrolls[0].texName, "_MainTex");
  ExpectVec(scroll->_uvScrolls[0].uvOffset, {0.5f, 0.25f});
  EXPECT_EQ(scroll->_uvScrolls[1].texName, "_Mask");
  ExpectVec(scroll->_uvScrolls[1].uvOffset, {0, 0});
  // The positions are sized when the object is built, one for each scroll entry, before a frame
  // has run and although there is no renderer.
  EXPECT_EQ(scroll->_uvPos.size(), 2u);
  Frames(1);  // no renderer: nothing to scroll

  // A wrong value inside a well-formed document is no parse error. Parsing succeeds, and the build
  // reports the fault in its error list with the element and field it belongs to.
  ASSERT_TRUE(engine::ParseSceneDocument(R"({"root": {"name": "Bad", "components": [
    {"type": "ScrollUv", "fields": {"_uvScrolls": [{"uvOffset": [1]}]}}]}})", "bad.json", doc, error));
  built = engine::BuildObjects(doc, engine::SceneManager::GetActiveScene(), nullptr, true);
  ASSERT_EQ(built.errors.size(), 1u);
  EXPECT_NE(built.errors[0].find("element 0: \"uvOffset\": expected an array of 2 numbers"), std::string::npos)
      << built.errors[0];
}

TEST_F(SmallEffectsTest, FixedUvSetsWhatDiffersFromTheDefaults) {
  engine::MeshRenderer* r = Rendered("Banner", 1);
  // Inactive while the offset is set, so that the component finds it when it wakes.
  r->gameObject()->SetActive(false);
  auto* fixed = r->gameObject()->AddComponent<FixedUv>();
  fixed->uvOffset = {0.5f, 0.25f};
  r->gameObject()->SetActive(true);
  Frames(1);
  // Read after the frame, because by then the slot holds the renderer's own instance instead of
  // shared_[0].
  engine::Material* own = r->sharedMaterials[0].Get();
  EXPECT_NE(own, shared_[0].get());
  ExpectVec(own->GetTextureOffset("_MainTex"), {0.5f, 0.25f});
  ExpectVec(own->GetTextureScale("_MainTex"), {1, 1});
  fixed->texName = "_Detail";
  fixed->uvOffset = {0, 0};
  fixed->uvTiling = {3, 2};
  // Changed fields are applied by this call, with no frame in between. It writes to the same
  // instance as before, so the pointer in own stays usable.
  fixed->Refresh();
  ExpectVec(own->GetTextureScale("_Detail"), {3, 2});
  ExpectVec(own->GetTextureOffset("_Detail"), {0, 0});
  // Defaults change nothing; without a renderer nothing happens.
  engine::MeshRenderer* plain = Rendered("Plain", 1);
  plain->gameObject()->AddComponent<FixedUv>();
  GameObject::Create("Bare")->AddComponent<FixedUv>();
  Frames(1);
  ExpectVec(plain->sharedMaterials[0]->GetTextureOffset("_MainTex"), {0, 0});
  ExpectVec(plain->sharedMaterials[0]->GetTextureScale("_MainTex"), {1, 1});
}

// Adds an atlas with the pictures hit_1 to hit_3. Their sizes and left padding grow with the
// number, so the pixel-perfect width is different for each: 11, 22 and 33.
class SpriteAnimTest : public SmallEffectsTest {
 protected:
  void SetUp() override {
    SmallEffectsTest::SetUp();
    for (int i = 1; i <= 3; ++i) {
      uikit::UISpriteData d;
      d.name = "hit_" + std::to_string(i);
      d.width = 10 * i;
      d.height = 5 * i;
      d.paddingLeft = i;
      atlas_.AddSprite(d);
    }
  }
  // The name, the count and the loop flag are set after the component is added but before a frame
  // runs, which is early enough because the tool takes its sprite in its first frame.
  Velk::SpriteAnimTool* Make(int picNum, bool loop) {
    GameObject* go = GameObject::Create("Anim");
    auto* sprite = go->AddComponent<uikit::UISprite>();
    sprite->atlas = engine::Ref<uikit::UIAtlas>(&atlas_);
    auto* tool = go->AddComponent<Velk::SpriteAnimTool>();
    tool->SetSpriteNameAndNum("hit_", picNum);
    tool->isLoop = loop;
    return tool;
  }
  // The tool has no sprite before its first frame, hence the null check. The tool itself must
  // still exist when this is called.
  std::string Shown(Velk::SpriteAnimTool* t) { return t->sp ? t->sp->spriteName : "(gone)"; }
  uikit::UIAtlas atlas_;
};

TEST_F(SpriteAnimTest, FramesFollowTheNamesAndLoopOrDestroy) {
  Velk::SpriteAnimTool* loop = Make(3, true);
  Velk::SpriteAnimTool* once = Make(3, false);
  // This reference turns empty when the object is destroyed, which the raw pointer once cannot
  // show.
  engine::Ref<GameObject> onceObject(once->gameObject());
  std::vector<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    Frames(1);
    seen.push_back(Shown(loop));
    // The tool that does not loop is read just here, in its second frame. It is destroyed after
    // its third picture, so reading it in every round would use a dead pointer.
    if (i == 1) {
      EXPECT_EQ(Shown(once), "hit_2");
    }
  }
  // Start takes the sprite in the first frame, which then also counts its time.
  EXPECT_EQ(seen, (std::vector<std::string>{"hit_1", "hit_2", "hit_3", "hit_1", "hit_2", "hit_3", "hit_1", "hit_2"}));
  // The one that does not loop went with the frame that showed its last picture.
  EXPECT_FALSE(onceObject);
  EXPECT_EQ(loop->sp->width, 20 + 2);  // pixel-perfect: hit_2 with its padding
  EXPECT_EQ(loop->sp->height, 10);
}

// With a picture count of zero the looping tool still shows hit_1, while the other one sets no
// name. Neither moves its counter past 1, and neither is destroyed.
TEST_F(SpriteAnimTest, NoFramesLongFramesAndTheScriptFace) {
  Velk::SpriteAnimTool* zeroLoop = Make(0, true);
  Velk::SpriteAnimTool* zeroOnce = Make(0, false);
  Velk::SpriteAnimTool* slow = Make(3, true);
  // Frames of 0.1 s add up to 0.1, 0.2 and 0.3, so the third frame is the first to reach this
  // span.
  slow->time_span = 0.25f;
  Frames(3);
  EXPECT_EQ(Shown(zeroLoop), "hit_1");
  EXPECT_EQ(zeroLoop->cur_idx, 1);
  EXPECT_EQ(Shown(zeroOnce), "");  // nothing at all
  EXPECT_EQ(zeroOnce->cur_idx, 1);
  EXPECT_EQ(Shown(slow), "hit_1");  // 0.3 s: one change, the remainder dropped
  clock().set_step(1.0);
  Frames(1);
  EXPECT_EQ(Shown(slow), "hit_2");  // a long frame moves one picture on

  engine::LuaState state;
  engine::LuaBinder::BindAll(state.L());
  state.Start();
  engine::LuaValue<engine::Object*>::Push(state.L(), slow);
  lua_setglobal(state.L(), "tool");
  // The second call passes nil for the tool. It has to be ignored quietly, since an error would
  // make DoString fail.
  ASSERT_TRUE(state.DoString("Velk.SpriteAnimToolFunction.SetSpriteNameAndNum(tool, 'spark_', 9)\n"
                             "Velk.SpriteAnimToolFunction.SetSpriteNameAndNum(nil, 'x', 1)",
                             "=sprite_test"));
  EXPECT_EQ(slow->anim_name, "spark_");
  EXPECT_EQ(slow->pic_num, 9);
  EXPECT_EQ(slow->cur_idx, 3);  // the counter goes on
  Frames(1);
  // cur_idx is the number of the next picture: it was 3 after hit_2 was shown. The name is put
  // together from the new prefix without regard to the atlas, which has no spark_3.
  EXPECT_EQ(Shown(slow), "spark_3");
  ASSERT_TRUE(state.DoString("tool:SetSpriteNameAndNum('hit_', 2)", "=sprite_test"));
  EXPECT_EQ(slow->pic_num, 2);
}

// No frame runs in this test, so it is enabling alone that writes the wrap mode. Adding the
// component to an inactive object leaves the texture as it was.
TEST_F(SmallEffectsTest, WrapModeFollowsTheSettingWhenEnabled) {
  engine::Texture2D tex(4, 4);
  tex.wrapMode = engine::TextureWrapMode::Mirror;
  GameObject* go = GameObject::Create("Wrap");
  go->SetActive(false);
  auto* w = go->AddComponent<WrapModeSettting>();
  w->targetTex = engine::Ref<engine::Texture>(&tex);
  EXPECT_EQ(tex.wrapMode, engine::TextureWrapMode::Mirror);
  go->SetActive(true);
  EXPECT_EQ(tex.wrapMode, engine::TextureWrapMode::Clamp);
  w->repeat = true;
  // The new value of repeat is picked up by switching the component off and on again.
  w->set_enabled(false);
  w->set_enabled(true);
  EXPECT_EQ(tex.wrapMode, engine::TextureWrapMode::Repeat);
  GameObject::Create("None")->AddComponent<WrapModeSettting>();  // no texture: nothing
}

TEST_F(SmallEffectsTest, UvAnimatorWalksTheSheetOnGameTime) {
  // A quarter second is exact in binary, so the times below are exact sums and do not fall just
  // short of a frame change.
  clock().set_step(0.25);
  engine::MeshRenderer* r = Rendered("Sheet", 1);
  auto* strip = r->gameObject()->AddComponent<UvAnimator>();
  engine::MeshRenderer* r2 = Rendered("Grid", 1);
  auto* grid = r2->gameObject()->AddComponent<UvAnimator>();
  grid->tileX = 2;
  grid->tileY = 2;
  grid->fps = 1;
  GameObject::Create("Bare")->AddComponent<UvAnimator>();  // no renderer: nothing
  ASSERT_FLOAT_EQ(engine::Time::time(), 0);
  // The untouched defaults work out as 24 columns, one row and ten frames a second: 0.5 s gives
  // frame 5, and 2.5 s gives 25, which is 1 after taking off 24.
  Frames(2);  // game time 0.5 s: frame 5
  engine::Material* m = strip->m_Material.Get();
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m, shared_[0].get());
  ExpectVec(m->GetTextureOffset("_MainTex"), {5.0f / 24, 0});
  ExpectVec(m->GetTextureScale("_MainTex"), {1.0f / 24, 1});
  Frames(8);  // 2.5 s: frame 25, which is frame 1 again
  ExpectVec(m->GetTextureOffset("_MainTex"), {1.0f / 24, 0});
  // Frame 3 of a 2 x 2 sheet is the second column of the second row.
  while (static_cast<long long>(engine::Time::time()) % 4 != 3) Frames(1);
  // Column 3 % 2 = 1 and row 3 / 2 = 1, each times the tile size of a half.
  ExpectVec(grid->m_Material->GetTextureOffset("_MainTex"), {0.5f, 0.5f});
  ExpectVec(grid->m_Material->GetTextureScale("_MainTex"), {0.5f, 0.5f});
  // A sheet without columns shows nothing new.
  grid->tileX = 0;
  // These four frames bring the time from 3 s to 4 s, where a working sheet would be back at frame
  // 0 with offset zero. The unchanged offset shows that the update was skipped.
  Frames(4);
  ExpectVec(grid->m_Material->GetTextureOffset("_MainTex"), {0.5f, 0.5f});
}

}  // namespace
