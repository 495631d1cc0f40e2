#include "ui/meshui/MeshUIWidget.h"

#include <gtest/gtest.h>

#include "MeshUIFixture.h"

namespace {

using Pellux::MeshUI;
using Pellux::MeshUIDrawCall;
using Pellux::MeshUIObject;
using Pellux::MeshUIWidget;
using kestra_test::QuadWidget;
using Rebuild = Pellux::MeshUI::RebuildType;

class MeshUIWidgetTest : public kestra_test::MeshUITest {};

TEST_F(MeshUIWidgetTest, DrawingRectangleFollowsSizeAndPivot) {
  MeshUIObject* root = MakeRoot({0, 0, 10});
  QuadWidget* w = MakeWidget(root, matA);
  EXPECT_EQ(w->drawingDimensions(), engine::Vector4(-50, -50, 50, 50));
  w->SetPivotPos(MeshUIWidget::Pivot::TopLeft);
  w->SetHeight(40);
  EXPECT_EQ(w->drawingDimensions(), engine::Vector4(0, -40, 100, 0));
  struct Case {
    int pivot;
    engine::Vector2 offset;
  };
  const Case cases[] = {{0, {0, 1}},   {1, {0.5f, 1}},    {2, {1, 1}}, {3, {0, 0.5f}}, {4, {0.5f, 0.5f}},
                        {5, {1, 0.5f}}, {6, {0, 0}},      {7, {0.5f, 0}}, {8, {1, 0}},  {9, {0, 0}},
                        {-1, {0, 0}}};
  for (const Case& c : cases) {
    w->SetPivotPos(static_cast<MeshUIWidget::Pivot>(c.pivot));
    EXPECT_EQ(w->pivotOffset(), c.offset) << "pivot " << c.pivot;
  }
}

// Setters only raise the pending level; the root's next update carries out the highest once.
TEST_F(MeshUIWidgetTest, RebuildLevelRisesAndIsCarriedOutOnce) {
  MeshUIObject* root = MakeRoot({0, 0, 10});
  QuadWidget* w = MakeWidget(root, matA);
  EXPECT_EQ(w->PendingRebuild(), Rebuild::Full);
  Frames(1);
  EXPECT_EQ(w->fills, 1);
  EXPECT_EQ(w->vertFills, 0);
  EXPECT_EQ(w->PendingRebuild(), Rebuild::None);
  Frames(2);
  EXPECT_EQ(w->fills, 1) << "nothing pending, nothing rebuilt";

  w->SetWidth(200);
  EXPECT_EQ(w->PendingRebuild(), Rebuild::VertsOnly);
  w->SetColor({1, 0, 0, 1});
  EXPECT_EQ(w->PendingRebuild(), Rebuild::Full) << "colour over a pending size change";
  w->SetHeight(20);
  EXPECT_EQ(w->PendingRebuild(), Rebuild::Full) << "never lowered";
  Frames(1);
  EXPECT_EQ(w->fills, 2);
  EXPECT_EQ(w->vertFills, 0);
  EXPECT_EQ(w->DrawCall()->Mesh()->colors()[0], (engine::Color{1, 0, 0, 1}));

  w->SetWidth(100);
  w->SetPivotPos(MeshUIWidget::Pivot::BottomLeft);
  w->SetHeight(20);  // an equal value still marks
  root->UpdateFrame();
  EXPECT_EQ(w->fills, 2);
  EXPECT_EQ(w->vertFills, 1);
  EXPECT_EQ(w->DrawCall()->DirtyType(), 1) << "new positions only";
  Frames(1);
  EXPECT_EQ(w->vertFills, 1);
  const auto& v = w->DrawCall()->Mesh()->vertices();
  ASSERT_EQ(v.size(), 4u);
  engine::Transform* t = w->transform();
  EXPECT_NEAR(glm::distance(v[0], t->TransformPoint({0, 0, 0})), 0, 1e-4);
  EXPECT_NEAR(glm::distance(v[2], t->TransformPoint({100, 20, 0})), 0, 1e-4);
  EXPECT_EQ(w->DrawCall()->Mesh()->colors()[0], (engine::Color{1, 0, 0, 1})) << "colours kept";
}

// Moving the root re-places the vertices every frame without filling them again: a position refresh.
TEST_F(MeshUIWidgetTest, MovingTheRootRefreshesPositionsOnly) {
  MeshUIObject* root = MakeRoot({0, 0, 10});
  QuadWidget* w = MakeWidget(root, matA);
  Frames(1);
  MeshUIDrawCall* dc = w->DrawCall();
  for (int i = 1; i <= 3; ++i) {
    root->transform()->set_position({0.5f * i, 0, 10});
    root->UpdateFrame();
    EXPECT_EQ(w->PendingRebuild(), Rebuild::None);
    EXPECT_EQ(dc->DirtyType(), 1) << "frame " << i;
    Frames(1);
    engine::Vector3 centre = (dc->Mesh()->vertices()[0] + dc->Mesh()->vertices()[2]) * 0.5f;
    EXPECT_NEAR(centre.x, 0.5f * i, 1e-4);
  }
  EXPECT_EQ(w->fills, 1);
  EXPECT_EQ(w->vertFills, 0);
}

// A new depth re-sorts the widget's list in the next update and rebuilds its draw call in full, without
// rebuilding the widget; the same depth does nothing.
TEST_F(MeshUIWidgetTest, DepthReSortsTheList) {
  MeshUIObject* root = MakeRoot({0, 0, 10});
  QuadWidget* a = MakeWidget(root, matA, 0, 1, {-1, 0, 0});
  QuadWidget* b = MakeWidget(root, matA, 1, 1, {1, 0, 0});
  Frames(1);
  MeshUIDrawCall* dc = a->DrawCall();
  const auto* list = root->WidgetsIn(dc);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ((*list)[0], a);
  a->SetDepth(0);
  EXPECT_TRUE(root->waitForSort.empty());
  a->SetDepth(5);
  EXPECT_EQ(root->waitForSort.size(), 1u);
  EXPECT_EQ((*list)[0], a) << "sorted at the next update";
  root->UpdateFrame();
  EXPECT_EQ((*list)[0], b);
  EXPECT_EQ(dc->DirtyType(), 2);
  Frames(1);
  EXPECT_EQ(a->fills, 1);
  EXPECT_EQ(a->DrawCall(), dc) << "depth never moves a widget to another draw call";
  EXPECT_GT(dc->Mesh()->vertices()[0].x + dc->Mesh()->vertices()[2].x, 0.0f) << "b's quad comes first now";

  engine::GameObject* loose = engine::GameObject::Create("loose");
  QuadWidget* alone = loose->AddComponent<QuadWidget>();
  alone->SetDepth(3);
  EXPECT_EQ(alone->Depth(), 3) << "without a root the value is only stored";
}

// The group faces the camera and is scaled by its depth so that one unit is MeshUI.Scale pixels.
TEST_F(MeshUIWidgetTest, RootFacesTheCameraAtConstantScreenSize) {
  MeshUIObject* root = MakeRoot({0, 0, 10});
  QuadWidget* w = MakeWidget(root, matA);
  Frames(1);
  const float f = 2.0f * std::tan(30.0f / 180.0f * 3.1415927f) / 720.0f;
  EXPECT_NEAR(MeshUIObject::scaleFactor(), f, 1e-7);
  EXPECT_NEAR(root->transform()->localScale().x, f * 10, 1e-6);
  EXPECT_NEAR(root->DisToCamera(), 10, 1e-5);
  // 100 units wide: 100 pixels of a 720-pixel-high screen, at any distance.
  auto pixelsWide = [&] {
    engine::Vector3 l = camera->WorldToScreenPoint(w->transform()->TransformPoint({-50, 0, 0}));
    engine::Vector3 r = camera->WorldToScreenPoint(w->transform()->TransformPoint({50, 0, 0}));
    return r.x - l.x;
  };
  EXPECT_NEAR(pixelsWide(), 100, 1e-2);
  root->transform()->set_position({0, 0, 40});
  Frames(1);
  EXPECT_NEAR(pixelsWide(), 100, 1e-2);
  MeshUI::SetScale(2);
  Frames(1);
  EXPECT_NEAR(pixelsWide(), 200, 1e-2);

  camera->transform()->set_rotation(engine::math::Euler({0, 30, 0}));
  Frames(1);
  EXPECT_NEAR(glm::distance(root->transform()->forward(), camera->transform()->forward()), 0, 1e-5);

  MeshUI::SetUICamera(nullptr);
  Frames(1);
  EXPECT_EQ(MeshUIObject::scaleFactor(), 0.0f) << "no camera, no size";
}

// Within a draw call the farthest root's widgets come first, and the order follows the camera.
TEST_F(MeshUIWidgetTest, DrawOrderFarToNearAsTheCameraMoves) {
  MeshUIObject* r1 = MakeRoot({-1, 0, 10}, "near");
  MeshUIObject* r2 = MakeRoot({0, 0, 20}, "middle");
  MeshUIObject* r3 = MakeRoot({1, 0, 30}, "far");
  for (MeshUIObject* r : {r1, r2, r3}) MakeWidget(r, matA);
  // The roots came in at depth 0; their own updates sort them within a few frames.
  Frames(3);
  MeshUI* ui = MeshUI::Singleton();
  auto order = [&] {
    std::string names;
    for (MeshUIObject* r = ui->uiObjHead; r; r = r->Next()) names += r->gameObject()->name() + " ";
    return names;
  };
  auto meshOrder = [&] {
    // Each root's quad is centred on the root: x -1, 0 or 1 gives its name.
    std::string names;
    const auto& v = DrawCallsOf(matA)[0]->Mesh()->vertices();
    for (size_t q = 0; q + 3 < v.size(); q += 4) {
      float x = (v[q].x + v[q + 2].x) * 0.5f;
      names += x < -0.5f ? "near " : x > 0.5f ? "far " : "middle ";
    }
    return names;
  };
  EXPECT_EQ(order(), "far middle near ");
  EXPECT_EQ(meshOrder(), "far middle near ");
  const engine::DrawRecord* d = DrawOf(DrawCallsOf(matA)[0]);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->vertexCount, 12);

  // Behind the roots, looking back: the order turns round.
  camera->transform()->set_position({0, 0, 40});
  camera->transform()->set_rotation(engine::math::Euler({0, 180, 0}));
  Frames(3);
  EXPECT_EQ(order(), "near middle far ");
  EXPECT_EQ(meshOrder(), "near middle far ");
  ASSERT_NE(DrawOf(DrawCallsOf(matA)[0]), nullptr);
  EXPECT_EQ(DrawOf(DrawCallsOf(matA)[0])->vertexCount, 12);

  // A root that stops drawing leaves the list and the mesh; back on, it is put in its place.
  r2->set_enabled(false);
  Frames(1);
  EXPECT_EQ(order(), "near far ");
  EXPECT_EQ(meshOrder(), "near far ");
  r2->set_enabled(true);
  Frames(1);
  EXPECT_EQ(order(), "near middle far ");
  EXPECT_EQ(meshOrder(), "near middle far ");
}

// Two roots at the same depth: the one that starts drawing later goes first; a root at depth 0 stays.
TEST_F(MeshUIWidgetTest, DrawListInsertionAtEqualDepth) {
  MeshUIObject* a = MakeRoot({0, 0, 10}, "a");
  MeshUIObject* b = MakeRoot({0, 0, 10}, "b");
  MeshUI* ui = MeshUI::Singleton();
  EXPECT_EQ(ui->uiObjHead, b);
  EXPECT_EQ(b->Next(), a);
  a->set_enabled(false);
  b->set_enabled(false);
  EXPECT_EQ(ui->uiObjHead, nullptr);
  a->disToCamera = 5;
  b->disToCamera = 5;
  a->setDraw(true);
  b->setDraw(true);
  EXPECT_EQ(ui->uiObjHead, b);
  EXPECT_EQ(b->Next(), a);
  EXPECT_EQ(a->Prior(), b);
}

// The judging passes take roots out of the draw list when off screen or too far and back in when seen.
TEST_F(MeshUIWidgetTest, InViewJudging) {
  MeshUI::SetInViewJudgePerFrame(0);
  MeshUI::SetInViewJudgeInterval(0);
  MeshUIObject* root = MakeRoot({0, 0, 10});
  MakeWidget(root, matA);
  Frames(3);
  EXPECT_TRUE(root->Drawing());
  struct Case {
    const char* what;
    engine::Vector3 viewport;  // x, y and depth
    bool inside;
  };
  const Case cases[] = {
      {"inside the margin", {-0.29f, 0.5f, 10}, true},
      {"on the margin", {-0.3f, 0.5f, 10}, false},
      {"right margin", {1.29f, 0.5f, 10}, true},
      {"top past the margin", {0.5f, 1.31f, 10}, false},
      {"just short of the far limit", {0.5f, 0.5f, 59.9f}, true},
      {"at the far limit", {0.5f, 0.5f, 60}, false},
      {"nearer than the near clip", {0.5f, 0.5f, 0.2f}, false},
      {"back in the middle", {0.5f, 0.5f, 10}, true},
  };
  for (const Case& c : cases) {
    root->transform()->set_position(camera->ViewportToWorldPoint(c.viewport));
    Frames(3);
    EXPECT_EQ(root->Drawing(), c.inside) << c.what;
  }
  // A disabled root is skipped by the passes and stays out until enabled.
  root->set_enabled(false);
  Frames(3);
  EXPECT_FALSE(root->Drawing());
  root->set_enabled(true);
  EXPECT_TRUE(root->Drawing());
}

// A root created while a pass waits between its steps is judged from the next pass on; a destroyed root
// leaves the passes.
TEST_F(MeshUIWidgetTest, JudgingSpreadsOverFrames) {
  MeshUI::SetInViewJudgePerFrame(1);
  MeshUI::SetInViewJudgeInterval(0);
  std::vector<MeshUIObject*> roots;
  for (int i = 0; i < 3; ++i) roots.push_back(MakeRoot({0, 0, 10}));
  Frames(3);
  // All three off screen: one judged per frame.
  for (MeshUIObject* r : roots) r->transform()->set_position({0, 0, -10});
  int before = 0;
  for (MeshUIObject* r : roots) before += r->Drawing();
  EXPECT_EQ(before, 3);
  int frames = 0;
  while (frames < 20 && (roots[0]->Drawing() || roots[1]->Drawing() || roots[2]->Drawing())) {
    Frames(1);
    ++frames;
  }
  EXPECT_GE(frames, 3) << "at most one root a frame";
  EXPECT_LT(frames, 20);
  engine::Object::Destroy(roots[1]->gameObject());
  Frames(10);
  EXPECT_FALSE(roots[0]->Drawing());
}

}  // namespace
