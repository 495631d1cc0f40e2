// Custom culling end to end: framework renderers with culling boxes, culling cameras and the frame's record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPass.h"
#include "engine/render/Renderer.h"
#include "render/KestraRenderer.h"
#include "support/EngineFixture.h"
#include "world/CullingManager.h"

namespace {

using engine::Bounds;
using engine::Camera;
using engine::GameObject;
using engine::RenderRecord;
using engine::Vector3;

Kestra::CullingManager& Manager() { return Kestra::CullingManager::Instance(); }

// The second value is half the size: Box({0, 0, 5}) reaches from 4 to 6 along z.
Bounds Box(Vector3 c, float half = 1) { return Bounds{c, {half, half, half}}; }

// Destroys what it is told to between the culling and the end of its camera's render.
class Saboteur : public engine::ScriptBehaviour {
 public:
  // Held as references that read null once their object is destroyed, because one victim may take
  // another down with it.
  std::vector<engine::Ref<engine::Object>> victims;
  std::vector<std::string> seenOff;  // culled renderers, as seen in the middle of the pass
  std::vector<engine::Ref<KestraRenderer>> watch;
  // Runs after the camera's culling and before its drawing. The names are noted first and the
  // victims destroyed second; the other way round, a destroyed renderer would be missing from the
  // list. The null checks matter in later frames, when some of the watched renderers are gone.
  void OnPreRender() override {
    for (auto& w : watch)
      if (KestraRenderer* k = w.Get(); k && k->EngineRenderer() && !k->EngineRenderer()->enabled())
        seenOff.push_back(k->gameObject()->name());
    for (auto& v : victims)
      if (engine::Object* o = v.Get()) engine::Object::DestroyImmediate(o);
    // Emptied so that a second frame runs without further destruction.
    victims.clear();
  }
};

class CullingTest : public kestra_test::EngineTest {
 protected:
  Camera* MakeCullingCamera(const std::string& name, Vector3 pos, Vector3 euler = {0, 0, 0}) {
    GameObject* go = GameObject::Create(name);
    go->transform()->set_position(pos);
    go->transform()->set_eulerAngles(euler);
    Camera* c = go->AddComponent<Camera>();
    // This component is what makes the camera test the custom boxes. A camera without it draws by
    // the renderers' own bounds alone.
    go->AddComponent<Brackmoor::CullingCamera>();
    return c;
  }
  // A renderer at the origin, where every camera of the tests sees its own bounds: only its culling boxes
  // decide whether it is drawn.
  KestraRenderer* MakeRenderer(const std::string& name) {
    GameObject* go = GameObject::Create(name);
    go->AddComponent<engine::MeshRenderer>();
    return go->AddComponent<KestraRenderer>();
  }
};

TEST_F(CullingTest, RegistrationFollowsBoundsAndEnabledNeverTwice) {
  KestraRenderer* k = MakeRenderer("k");
  EXPECT_FALSE(k->registered());  // enabled without bounds
  k->SetCustomBounds({Box({0, 0, 0})});
  EXPECT_TRUE(k->registered());
  // New bounds on a registered renderer replace the old ones and must not add a second entry, so
  // the count stays at 1.
  k->SetCustomBounds({Box({0, 0, 5})});
  EXPECT_EQ(Manager().registeredCount(), 1u);
  k->set_enabled(false);
  EXPECT_FALSE(k->registered());
  EXPECT_EQ(Manager().registeredCount(), 0u);
  k->SetCustomBounds({Box({0, 0, 0})});  // set while disabled: registers all the same
  EXPECT_TRUE(k->registered());
  // The renderer is already on the list from the line above, so enabling it must not add it again.
  k->set_enabled(true);
  EXPECT_EQ(Manager().registeredCount(), 1u);
  // Clearing drops the bounds altogether, so that CustomBounds() is null. Switching the renderer
  // off and on afterwards finds nothing to register.
  k->ClearCustomBounds();
  EXPECT_FALSE(k->registered());
  EXPECT_EQ(k->CustomBounds(), nullptr);
  k->set_enabled(false);
  k->set_enabled(true);
  EXPECT_FALSE(k->registered());
  // An empty list is still a set of bounds, unlike cleared ones: the same off and on that
  // registered nothing above now registers.
  k->SetCustomBounds({});
  k->set_enabled(false);
  k->set_enabled(true);  // enabled with (empty) bounds: registers again
  EXPECT_EQ(Manager().registeredCount(), 1u);
  KestraRenderer* other = MakeRenderer("other");
  other->SetCustomBounds({Box({0, 0, 0})});
  // The manager's list holds plain pointers, so a destroyed renderer has to leave it. Comparing
  // the whole list also shows that the other entry was left alone.
  engine::Object::DestroyImmediate(k->gameObject());
  EXPECT_EQ(Manager().Registered(), std::vector<Kestra::CullingTarget*>{other});
  other->gameObject()->SetActive(false);  // disabled with its object
  EXPECT_EQ(Manager().registeredCount(), 0u);
}

TEST_F(CullingTest, BoxesAgainstTheFrustumWithRenderersDestroyedMidPass) {
  // With a vertical angle of 60 degrees at 16:9, the view reaches 10 × tan 30° × 16/9 = 10.26 to
  // each side at z = 0. A box at x = -40 is well outside, and one from -12 to -10 straddles the
  // edge and counts as visible.
  Camera* cam = MakeCullingCamera("cam", {0, 0, -10});
  auto* saboteur = cam->gameObject()->AddComponent<Saboteur>();
  // The part that is destroyed while the renderer may be on the culled list. Destroying the object
  // takes both renderers with it.
  enum Mid { kNothing, kDestroyEngineRenderer, kDestroyFrameworkRenderer, kDestroyObject };
  // A renderer is culled only if it has at least one box and all of its boxes are out of view; one
  // visible box is enough to draw it. The last three columns differ because a culled renderer is
  // normally switched on again after the pass, while one that was off before the pass, or was
  // destroyed during it, is not.
  struct Case {
    const char* name;
    std::vector<Bounds> boxes;
    bool noBounds;
    bool offBefore;  // switched off by someone else before the frame
    Mid mid;
    bool culled;     // switched off during the pass
    bool drawn;
    bool onAfter;
  } cases[] = {
      {"no bounds", {}, true, false, kNothing, false, true, true},
      {"empty bounds", {}, false, false, kNothing, false, true, true},
      {"one box in view", {Box({0, 0, 5})}, false, false, kNothing, false, true, true},
      {"one box behind", {Box({0, 0, -20})}, false, false, kNothing, true, false, true},
      {"behind, then in view", {Box({0, 0, -20}), Box({1, 1, 1})}, false, false, kNothing, false, true, true},
      {"beyond the far plane", {Box({0, 0, 2000}, 10)}, false, false, kNothing, true, false, true},
      // The left plane passes x = -10.26 at z = 0 (60 degrees high, 16:9).
      {"box crossing the left plane", {Box({-11, 0, 0})}, false, false, kNothing, false, true, true},
      {"two boxes both out", {Box({-40, 0, 0}), Box({40, 0, 0})}, false, false, kNothing, true, false, true},
      {"out, already switched off", {Box({-40, 0, 0})}, false, true, kNothing, false, false, false},
      {"in view, already switched off", {Box({0, 0, 0})}, false, true, kNothing, false, false, false},
      {"out, engine renderer destroyed mid-pass", {Box({-40, 0, 0})}, false, false, kDestroyEngineRenderer, true, false, false},
      {"out, framework renderer destroyed mid-pass", {Box({-40, 0, 0})}, false, false, kDestroyFrameworkRenderer, true, false, false},
      {"out, object destroyed mid-pass", {Box({-40, 0, 0})}, false, false, kDestroyObject, true, false, false},
      {"in view, object destroyed mid-pass", {Box({0, 0, 0})}, false, false, kDestroyObject, false, false, false},
  };
  // Kept by case index and apart from the framework renderers, since either side may be destroyed
  // without the other. A destroyed one reads null, which the checks below count as neither drawn
  // nor enabled.
  std::vector<engine::Ref<engine::Renderer>> engineRenderers;
  for (const Case& c : cases) {
    KestraRenderer* k = MakeRenderer(c.name);
    if (!c.noBounds) k->SetCustomBounds(c.boxes);
    // Switched off on the engine side only, so the framework renderer stays registered and the
    // pass does meet it. It must not claim such a renderer as culled, or it would switch it on at
    // the end.
    if (c.offBefore) k->EngineRenderer()->set_enabled(false);
    engineRenderers.emplace_back(k->EngineRenderer());
    saboteur->watch.emplace_back(k);
    if (c.mid == kDestroyEngineRenderer) saboteur->victims.emplace_back(k->EngineRenderer());
    if (c.mid == kDestroyFrameworkRenderer) saboteur->victims.emplace_back(k);
    if (c.mid == kDestroyObject) saboteur->victims.emplace_back(k->gameObject());
  }
  // One frame holds the whole course: culling, the destruction in OnPreRender, drawing and
  // switching the culled renderers on again.
  Frames(1);
  const engine::CameraRecord* rec = RenderRecord::Of(cam);
  ASSERT_NE(rec, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Looked up by name, because the object may be gone by now. The list tells only that a
    // renderer was off, not who switched it off, hence the two columns joined in the check.
    const bool culled = std::find(saboteur->seenOff.begin(), saboteur->seenOff.end(), c.name) != saboteur->seenOff.end();
    EXPECT_EQ(culled, c.culled || c.offBefore) << c.name;
    engine::Renderer* r = engineRenderers[i].Get();
    EXPECT_EQ(r && rec->Drew(r), c.drawn) << c.name;
    EXPECT_EQ(r && r->enabled(), c.onAfter) << c.name;
  }
  // Entries whose renderer was destroyed during the pass must leave the culled list as well, or
  // the next pass would start with leftovers.
  EXPECT_EQ(Manager().culledCount(), 0u);
  // A renderer whose framework side was destroyed mid-pass stays as the pass left it: switched off.
  EXPECT_FALSE(engineRenderers[11].Get()->enabled());
  // The next frame culls the same way, with nothing left of the first pass.
  saboteur->seenOff.clear();
  Frames(1);
  EXPECT_EQ(Manager().culledCount(), 0u);
  // Case 3 is the box behind the camera: culled in the second frame too, and switched on again
  // after it.
  EXPECT_FALSE(RenderRecord::Of(cam)->Drew(engineRenderers[3].Get()));
  EXPECT_TRUE(engineRenderers[3].Get()->enabled());
}

TEST_F(CullingTest, EachCullingCameraCullsWithItsOwnPlanesAndRestoresAfterItsRender) {
  Camera* front = MakeCullingCamera("front", {0, 0, -10});
  // Turned by 180 degrees, this camera looks along -z from z = 10, towards the front camera.
  Camera* back = MakeCullingCamera("back", {0, 0, 10}, {0, 180, 0});
  // A higher depth renders later, so the cameras go front, back, plain. A renderer still off from
  // one camera's pass would be missing in the next.
  back->depth = 1;
  GameObject* plain = GameObject::Create("plain camera");  // no culling component: custom boxes mean nothing
  plain->transform()->set_position({0, 0, -10});
  plain->AddComponent<Camera>()->depth = 2;
  KestraRenderer* nearFront = MakeRenderer("behind back");  // box behind the back camera
  nearFront->SetCustomBounds({Box({0, 0, -12})});
  KestraRenderer* nearBack = MakeRenderer("behind front");
  nearBack->SetCustomBounds({Box({0, 0, 12})});
  Frames(1);
  const engine::CameraRecord* f = RenderRecord::Of(front);
  const engine::CameraRecord* b = RenderRecord::Of(back);
  const engine::CameraRecord* p = RenderRecord::Of("plain camera");
  ASSERT_TRUE(f && b && p);
  // The front camera looks along +z from -10, so a box at z = -12 is behind it and one at 12 is in
  // view. For the back camera it is the reverse.
  EXPECT_FALSE(f->Drew(nearFront->EngineRenderer()));
  EXPECT_TRUE(f->Drew(nearBack->EngineRenderer()));
  EXPECT_TRUE(b->Drew(nearFront->EngineRenderer()));
  EXPECT_FALSE(b->Drew(nearBack->EngineRenderer()));
  // The plain camera draws last and ignores the custom boxes, so it finds both renderers only if
  // each pass before it switched them on again.
  EXPECT_TRUE(p->Drew(nearFront->EngineRenderer()));
  EXPECT_TRUE(p->Drew(nearBack->EngineRenderer()));
  EXPECT_TRUE(nearFront->EngineRenderer()->enabled());
  EXPECT_TRUE(nearBack->EngineRenderer()->enabled());
  EXPECT_EQ(Manager().culledCount(), 0u);
}

TEST_F(CullingTest, APassOverALeftoverCulledListIsReportedAndGoesOn) {
  Camera* cam = MakeCullingCamera("cam", {0, 0, -10});
  KestraRenderer* out = MakeRenderer("out");
  out->SetCustomBounds({Box({-40, 0, 0})});
  std::array<engine::Plane, 6> planes{};
  GeometryUtilityHelper::ExtractPlanes(planes, *cam);
  // Culls by hand without ending the pass, so the renderer stays on the culled list when the frame
  // begins its own pass.
  Manager().CullingRenderers(planes);  // a pass left open
  EXPECT_TRUE(Manager().IsCulled(out));
  // The frame's pass finds the leftover entry, logs it and carries on. The renderer must still end
  // up enabled and not be taken for one that somebody else had switched off.
  Frames(1);
  EXPECT_TRUE(log_->Contains("the culled list is not empty"));
  EXPECT_EQ(Manager().culledCount(), 0u);
  EXPECT_TRUE(out->EngineRenderer()->enabled());
}

}  // namespace
