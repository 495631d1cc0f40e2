/*
 * Drives whole frames through the engine and checks what the render pass called, culled, drew and
 * blitted. Probe scripts append a string to one shared event log as their callbacks run, so a test
 * compares the log with the exact expected order. What was drawn is read from RenderRecord, which
 * holds the cameras of the latest frame in render order. A test therefore sets up the scene first,
 * runs Frames(1), and only then fetches the record.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPass.h"
#include "engine/render/Renderer.h"
#include "support/EngineFixture.h"

namespace {

using engine::Camera;
using engine::GameObject;
using engine::Material;
using engine::MeshRenderer;
using engine::RenderRecord;
using engine::Vector3;

// The log is a function-local static shared by all probes and outlives a single test, so SetUp has
// to clear it or events of one test would show up in the next.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

std::string Name(const engine::Component* c) { return c->gameObject()->name(); }

// Logs every render-pass callback of the camera object it sits on, with the camera being rendered.
class CameraProbe : public engine::ScriptBehaviour {
 public:
  void LateUpdate() override { Events().push_back("late"); }
  void OnGUI() override { Events().push_back("gui"); }
  void OnPreCull() override { Events().push_back("precull " + Name(this) + Current()); }
  void OnPreRender() override { Events().push_back("prerender " + Name(this) + Current()); }
  void OnPostRender() override { Events().push_back("postrender " + Name(this) + Current()); }
  // Returns the suffix with its leading space, such as " @front", so it can be appended directly
  // to a name. Outside any camera's render it gives " @none".
  static std::string Current() { return Camera::current() ? " @" + Camera::current()->gameObject()->name() : " @none"; }
};

class WillRenderProbe : public engine::ScriptBehaviour {
 public:
  bool destroyRenderer = false;
  void OnWillRenderObject() override {
    Events().push_back("will " + Name(this) + CameraProbe::Current());
    // Only the renderer component goes; the object and this probe stay alive. It happens in the
    // middle of the pass, after culling has started and before the draws are recorded.
    if (destroyRenderer) engine::Object::DestroyImmediate(GetComponent<engine::Renderer>());
  }
};

// An image effect: blits its source into its destination through its material.
class Effect : public engine::ScriptBehaviour {
 public:
  Material* material = nullptr;
  void OnRenderImage(engine::RenderTexture* src, engine::RenderTexture* dst) override {
    // A null destination is logged as "screen", a null source as "null".
    Events().push_back("image " + std::string(src ? src->name() : "null") + " -> " + (dst ? dst->name() : "screen"));
    engine::Graphics::Blit(src, dst, material, 0);
  }
};

class RenderPassTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Events().clear();
  }
  // The default position puts the camera at z = -10 looking along +z, so objects around the origin
  // are in view.
  Camera* MakeCamera(const std::string& name, float depth, Vector3 pos = {0, 0, -10}) {
    GameObject* go = GameObject::Create(name);
    go->transform()->set_position(pos);
    Camera* c = go->AddComponent<Camera>();
    c->depth = depth;
    return c;
  }
  // Without a material the renderer is left with none assigned; the pass still counts it as drawn,
  // which the culling test relies on.
  MeshRenderer* MakeRenderer(const std::string& name, Vector3 pos, Material* m = nullptr) {
    GameObject* go = GameObject::Create(name);
    go->transform()->set_position(pos);
    auto* r = go->AddComponent<MeshRenderer>();
    if (m) r->set_sharedMaterial(m);
    return r;
  }
  // A queue of -1 leaves the choice to the shader: with shader_.renderQueue at 2000, such a
  // material is recorded at 2000. The fixture owns the material and callers get a borrowed
  // pointer.
  Material* MakeMaterial(const std::string& name, int queue = -1) {
    auto& m = materials_.emplace_back(std::make_unique<Material>(&shader_));
    m->set_name(name);
    m->renderQueue = queue;
    return m.get();
  }
  engine::Shader shader_;
  // Holding unique_ptrs keeps the handed-out pointers valid when the vector grows. Declared after
  // shader_, the materials are destroyed before the shader they point to.
  std::vector<std::unique_ptr<Material>> materials_;
};

TEST_F(RenderPassTest, CamerasRenderInDepthOrderBetweenLateUpdateAndOnGui) {
  shader_.set_name("Standard");
  // The camera with the higher depth is created first, so the expected order can only come from
  // depth, not from creation.
  Camera* back = MakeCamera("back", 5);
  Camera* front = MakeCamera("front", -1);
  back->gameObject()->AddComponent<CameraProbe>();
  front->gameObject()->AddComponent<CameraProbe>();
  MakeRenderer("box", {0, 0, 0}, MakeMaterial("m"))->gameObject()->AddComponent<WillRenderProbe>();
  int hook = eng().AddAfterUpdateHook([] { Events().push_back("after-update"); });
  Frames(1);
  eng().RemoveAfterUpdateHook(hook);
  // Each camera completes its whole sequence before the next one starts, and the box is announced
  // once per camera, between that camera's precull and prerender. All LateUpdates and the
  // after-update hook come before the first camera, all OnGUI calls after the last.
  const std::vector<std::string> expected = {
      "late", "late", "after-update",
      "precull front @front", "will box @front", "prerender front @front", "postrender front @front",
      "precull back @back", "will box @back", "prerender back @back", "postrender back @back",
      "gui", "gui"};
  EXPECT_EQ(Events(), expected);
  EXPECT_EQ(Camera::current(), nullptr);
  ASSERT_EQ(RenderRecord::Frame().cameras.size(), 2u);
  EXPECT_EQ(RenderRecord::Frame().cameras[0].cameraName, "front");
  EXPECT_EQ(RenderRecord::Frame().cameras[1].cameraName, "back");
}

TEST_F(RenderPassTest, CullingKeepsOnlyEnabledActiveRenderersOfTheMaskInsideTheFrustum) {
  Camera* cam = MakeCamera("cam", 0);
  // Clears bit 9 only, so layer 9 is hidden and every other layer stays visible.
  cam->cullingMask = ~(1 << 9);
  // Each row differs from the visible one in a single respect. For the left plane, a unit cube at
  // x = -10.6 spans -11.1 to -10.1, so its right side reaches past -10.26 and it is drawn; at x =
  // -11.5 it ends at -11 and is culled. Depths count from the camera at z = -10, so z = 1100 lies
  // 1110 units away.
  struct Case {
    const char* name;
    Vector3 pos;
    bool enabled, active;
    int layer;
    bool drawn;
  } cases[] = {
      {"in view", {0, 0, 0}, true, true, 0, true},
      {"disabled", {0, 0, 0}, false, true, 0, false},
      {"inactive object", {0, 0, 0}, true, false, 0, false},
      {"layer off the mask", {0, 0, 0}, true, true, 9, false},
      {"behind the camera", {0, 0, -20}, true, true, 0, false},
      {"beyond the far plane", {0, 0, 1100}, true, true, 0, false},
      // The left plane passes x = -10.26 at z = 0 (60 degrees high, 16:9); the box is a unit cube.
      {"box crossing the left plane", {-10.6f, 0, 0}, true, true, 0, true},
      {"just left of the left plane", {-11.5f, 0, 0}, true, true, 0, false},
  };
  std::vector<MeshRenderer*> rs;
  for (const Case& c : cases) {
    MeshRenderer* r = MakeRenderer(c.name, c.pos);
    r->set_enabled(c.enabled);
    r->gameObject()->set_layer(c.layer);
    r->gameObject()->SetActive(c.active);
    rs.push_back(r);
  }
  Frames(1);
  const engine::CameraRecord* rec = RenderRecord::Of(cam);
  ASSERT_NE(rec, nullptr);
  for (size_t i = 0; i < rs.size(); ++i) {
    EXPECT_EQ(rec->Drew(rs[i]), cases[i].drawn) << cases[i].name;
    // Visibility as seen from the renderer has to agree with the camera's record.
    EXPECT_EQ(rs[i]->isVisible(), cases[i].drawn) << cases[i].name;
  }
}

TEST_F(RenderPassTest, DrawsAreRecordedInSubmitOrderWithWhatTheyRead) {
  shader_.set_name("Standard");
  shader_.renderQueue = 2000;
  Camera* cam = MakeCamera("cam", 0);
  // The camera only borrows the target, which this test owns; the pointer is cleared on the last
  // line, before the texture is destroyed.
  auto target = std::make_unique<engine::RenderTexture>(256, 128);
  target->set_name("rt");
  cam->targetTexture = target.get();
  Material* opaque = MakeMaterial("opaque");
  opaque->EnableKeyword("FOG_ON");
  opaque->EnableKeyword("A_FIRST");
  Material* glass = MakeMaterial("glass", 3000);
  Material* sky = MakeMaterial("sky", 1000);
  MeshRenderer* farOpaque = MakeRenderer("farOpaque", {0, 0, 20}, opaque);
  MeshRenderer* nearOpaque = MakeRenderer("nearOpaque", {0, 0, 2}, opaque);
  MeshRenderer* nearGlass = MakeRenderer("nearGlass", {0, 0, 3}, glass);
  MeshRenderer* farGlass = MakeRenderer("farGlass", {0, 0, 30}, glass);
  MeshRenderer* skyBox = MakeRenderer("sky", {0, 0, 50}, sky);
  engine::MaterialPropertyBlock block;
  block.SetFloat("_Cutoff", 0.25f);
  block.SetColor("_Tint", {1, 0, 0, 1});
  // The block is set on one renderer only, though farOpaque shares the same material.
  nearOpaque->SetPropertyBlock(block);
  // Two material slots: two draws of one renderer, each at its own queue.
  farOpaque->sharedMaterials.emplace_back(glass);
  engine::RenderSettings::ambientLight = {0.1f, 0.2f, 0.3f, 1};
  engine::RenderSettings::fog = true;
  engine::ShaderGlobals::SetFloat("_GlobalWind", 2.5f);
  engine::ShaderGlobals::EnableKeyword("RAIN");
  Frames(1);

  const engine::CameraRecord* rec = RenderRecord::Of(cam);
  ASSERT_NE(rec, nullptr);
  std::vector<std::string> order;
  for (const engine::DrawRecord& d : rec->draws) order.push_back(d.objectName + "/" + d.materialName);
  // Lower queues come first: 1000, then 2000, then 3000. Within 2000 the nearer object leads (12
  // units before 30). Within 3000 the farther one leads, at 40, 30 and 13 units, and there
  // farOpaque's second slot sorts between the two glass objects.
  const std::vector<std::string> expected = {"sky/sky", "nearOpaque/opaque", "farOpaque/opaque",
                                             "farGlass/glass", "farOpaque/glass", "nearGlass/glass"};
  EXPECT_EQ(order, expected);
  const engine::DrawRecord& d = rec->draws[1];
  EXPECT_EQ(d.renderer.Get(), nearOpaque);
  EXPECT_EQ(d.rendererType, "MeshRenderer");
  EXPECT_EQ(d.shader, "Standard");
  EXPECT_EQ(d.renderQueue, 2000);
  // Recorded in alphabetical order, although FOG_ON was enabled first.
  EXPECT_EQ(d.keywords, (std::vector<std::string>{"A_FIRST", "FOG_ON"}));
  // No mesh was given to the renderer, so the counts are zero while the draw is still recorded.
  EXPECT_EQ(d.vertexCount, 0);
  EXPECT_EQ(d.indexCount, 0);
  ASSERT_EQ(d.properties.size(), 2u);
  EXPECT_EQ(d.properties[0].name, "_Cutoff");
  // A float property is carried in the x component of the value.
  EXPECT_FLOAT_EQ(d.properties[0].value.x, 0.25f);
  EXPECT_EQ(rec->draws[3].renderQueue, 3000);
  // The entry for farOpaque's added slot; index 0 is its opaque material.
  EXPECT_EQ(rec->draws[4].materialIndex, 1);
  EXPECT_EQ(rec->targetName, "rt");
  EXPECT_EQ(rec->targetWidth, 256);
  EXPECT_FLOAT_EQ(rec->ambientLight.g, 0.2f);
  EXPECT_TRUE(rec->fog);
  ASSERT_EQ(rec->globals.size(), 1u);
  EXPECT_EQ(rec->globals[0].name, "_GlobalWind");
  EXPECT_EQ(rec->globalKeywords, std::vector<std::string>{"RAIN"});
  EXPECT_TRUE(RenderRecord::Drawn(skyBox));
  EXPECT_TRUE(RenderRecord::Drawn(farGlass));

  // The JSON line carries the same, for a person to read.
  const nlohmann::json line = nlohmann::json::parse(RenderRecord::ToJsonLine(RenderRecord::Frame()));
  EXPECT_EQ(line["frame"], RenderRecord::Frame().frame);
  EXPECT_EQ(line["cameras"][0]["target"], "rt");
  EXPECT_EQ(line["cameras"][0]["draws"][1]["object"], "nearOpaque");
  // 0.25 is exact in binary, so the value survives float, text and double and can be compared for
  // equality.
  EXPECT_EQ(line["cameras"][0]["draws"][1]["properties"]["_Cutoff"], 0.25);
  EXPECT_EQ(line["cameras"][0]["settings"]["keywords"][0], "RAIN");

  // A later frame replaces the record rather than adding to it, and reads the settings as they are then.
  engine::RenderSettings::fog = false;
  nearGlass->set_enabled(false);
  Frames(1);
  // Fetched again because the new frame has replaced the record. Six draws less nearGlass leave
  // five.
  rec = RenderRecord::Of(cam);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(RenderRecord::Frame().cameras.size(), 1u);
  EXPECT_EQ(rec->draws.size(), 5u);
  EXPECT_FALSE(rec->fog);
  EXPECT_FALSE(rec->Drew(nearGlass));
  cam->targetTexture = nullptr;
}

TEST_F(RenderPassTest, ImageEffectsChainTheirBlitsIntoTheCameraTarget) {
  Camera* cam = MakeCamera("cam", 0);
  auto target = std::make_unique<engine::RenderTexture>(64, 32);
  target->set_name("final");
  cam->targetTexture = target.get();
  Material* bloom = MakeMaterial("bloom");
  bloom->SetFloat("_Intensity", 1.5f);
  auto* first = cam->gameObject()->AddComponent<Effect>();
  first->material = bloom;
  auto* off = cam->gameObject()->AddComponent<Effect>();
  // A disabled effect sits between the two enabled ones; the chain has to skip it without leaving
  // a gap.
  off->set_enabled(false);
  cam->gameObject()->AddComponent<Effect>();
  Frames(1);
  // The first effect reads buffer 0 and writes buffer 1, both at the target's 64x32; the last
  // enabled effect writes straight into the camera's target.
  const std::vector<std::string> expected = {"image ImageEffect 0 64x32 -> ImageEffect 1 64x32",
                                             "image ImageEffect 1 64x32 -> final"};
  EXPECT_EQ(Events(), expected);
  const engine::CameraRecord* rec = RenderRecord::Of(cam);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->blits.size(), 2u);
  EXPECT_EQ(rec->blits[0].materialName, "bloom");
  EXPECT_EQ(rec->blits[0].pass, 0);
  ASSERT_EQ(rec->blits[0].parameters.size(), 1u);
  EXPECT_EQ(rec->blits[0].parameters[0].name, "_Intensity");
  EXPECT_FLOAT_EQ(rec->blits[0].parameters[0].value.x, 1.5f);
  EXPECT_EQ(rec->blits[1].destination.Get(), target.get());
  // The last effect never got a material, so its blit is recorded with none.
  EXPECT_EQ(rec->blits[1].material.Get(), nullptr);
  // A blit outside any camera's render is kept apart.
  engine::Graphics::Blit(target.get(), nullptr, bloom, 1);
  ASSERT_EQ(RenderRecord::LooseBlits().size(), 1u);
  EXPECT_EQ(RenderRecord::LooseBlits()[0].sourceName, "final");
  cam->targetTexture = nullptr;
}

// Renders the other camera on demand from its Update.
class RenderOnDemand : public engine::ScriptBehaviour {
 public:
  engine::Ref<Camera> other;
  void Update() override {
    // Runs during Update, so the other camera's callbacks are logged before any LateUpdate.
    if (Camera* c = other.Get()) c->Render();
  }
};

TEST_F(RenderPassTest, CameraRenderRunsTheStepsOnDemandAndADestroyedRendererIsNotDrawn) {
  Camera* main = MakeCamera("main", 0);
  Camera* shot = MakeCamera("shot", 1);
  // Being disabled keeps the camera out of the regular pass, but an explicit Render still works.
  shot->set_enabled(false);
  shot->gameObject()->AddComponent<CameraProbe>();
  main->gameObject()->AddComponent<RenderOnDemand>()->other = shot;
  MeshRenderer* doomed = MakeRenderer("doomed", {0, 0, 0});
  doomed->gameObject()->AddComponent<WillRenderProbe>()->destroyRenderer = true;
  MeshRenderer* kept = MakeRenderer("kept", {1, 0, 0});
  Frames(1);
  // The renderer is announced once and then destroyed, so main's later pass has nothing left to
  // announce. The probe on shot still gets its LateUpdate and OnGUI, since only the camera
  // component is disabled.
  const std::vector<std::string> expected = {"precull shot @shot", "will doomed @shot", "prerender shot @shot",
                                             "postrender shot @shot", "late", "gui"};
  EXPECT_EQ(Events(), expected);
  const auto& cams = RenderRecord::Frame().cameras;
  ASSERT_EQ(cams.size(), 2u);
  // Shot has the higher depth yet is listed first: its on-demand render took place in Update,
  // ahead of the regular pass.
  EXPECT_EQ(cams[0].cameraName, "shot");
  EXPECT_TRUE(cams[0].onDemand);
  EXPECT_EQ(cams[1].cameraName, "main");
  EXPECT_FALSE(cams[1].onDemand);
  // Only kept remains: doomed passed culling but was destroyed in its own callback, before the
  // draws were recorded.
  EXPECT_EQ(cams[0].draws.size(), 1u);
  EXPECT_EQ(cams[0].draws[0].renderer.Get(), kept);
  EXPECT_TRUE(cams[1].Drew(kept));
}

TEST_F(RenderPassTest, MaterialIsTheRenderersOwnCopyAndSharedMaterialIsShared) {
  Material* shared = MakeMaterial("stone");
  shared->SetFloat("_Gloss", 0.5f);
  shared->EnableKeyword("WET");
  MeshRenderer* a = MakeRenderer("a", {0, 0, 0}, shared);
  MeshRenderer* b = MakeRenderer("b", {0, 0, 0}, shared);
  // The first call copies the shared material, with its values and keywords, and puts the copy in
  // the renderer's slot. Later calls return that same copy, and sharedMaterial() then returns it
  // too.
  Material* own = a->material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, shared);
  EXPECT_EQ(own->name(), "stone (Instance)");
  EXPECT_FLOAT_EQ(own->GetFloat("_Gloss"), 0.5f);
  EXPECT_TRUE(own->IsKeywordEnabled("WET"));
  EXPECT_EQ(a->material(), own);  // made once
  EXPECT_EQ(a->sharedMaterial(), own);
  own->SetFloat("_Gloss", 1);
  EXPECT_FLOAT_EQ(shared->GetFloat("_Gloss"), 0.5f);
  EXPECT_EQ(b->sharedMaterial(), shared);
  // The copy goes with its renderer.
  engine::Ref<Material> ownRef(own);
  engine::Object::DestroyImmediate(a->gameObject());
  EXPECT_FALSE(ownRef);
}

}  // namespace
