#include "ui/meshui/MeshUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "MeshUIFixture.h"

namespace {

using Pellux::MeshUI;
using Pellux::MeshUIDrawCall;
using Pellux::MeshUIObject;
using kestra_test::QuadWidget;

class MeshUIBatchTest : public kestra_test::MeshUITest {};

// Widgets of one material share draw calls up to the widget capacity; another material has its own.
TEST_F(MeshUIBatchTest, BatchesByMaterialWithinCapacity) {
  MeshUIObject* root = MakeRoot({0, 0, 10});
  std::vector<QuadWidget*> a, b;
  for (int i = 0; i < 600; ++i) a.push_back(MakeWidget(root, matA));
  for (int i = 0; i < 300; ++i) b.push_back(MakeWidget(root, matB));
  Frames(1);

  ASSERT_EQ(DrawCallsOf(matA).size(), 2u);
  ASSERT_EQ(DrawCallsOf(matB).size(), 1u);
  MeshUIDrawCall* a1 = DrawCallsOf(matA)[0];
  MeshUIDrawCall* a2 = DrawCallsOf(matA)[1];
  MeshUIDrawCall* b1 = DrawCallsOf(matB)[0];
  EXPECT_EQ(a1->WidgetCount(), 500) << "the 501st widget opens a second draw call, far below 3000 vertices";
  EXPECT_EQ(a2->WidgetCount(), 100);
  EXPECT_EQ(b1->WidgetCount(), 300);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(a[i]->DrawCall(), a1);
  EXPECT_EQ(a[500]->DrawCall(), a2);

  // The render record: one draw per draw call, with every widget's quad and the mesh UI's queue.
  const engine::DrawRecord* d1 = DrawOf(a1);
  const engine::DrawRecord* d2 = DrawOf(a2);
  const engine::DrawRecord* d3 = DrawOf(b1);
  ASSERT_TRUE(d1 && d2 && d3);
  EXPECT_EQ(d1->vertexCount, 2000);
  EXPECT_EQ(d1->indexCount, 3000);
  EXPECT_EQ(d2->vertexCount, 400);
  EXPECT_EQ(d3->vertexCount, 1200);
  EXPECT_EQ(d3->indexCount, 1800);
  EXPECT_EQ(d1->renderQueue, 3010);
  EXPECT_EQ(d1->shader, "");
  EXPECT_NE(d1->material.Get(), matA) << "a copy of the source material is drawn";
  EXPECT_EQ(d1->materialName, "A");
}

// The render queue comes from the depth of the widget that made the draw call; later widgets of any depth
// join it. The vertex capacity, once a rebuild counted the vertices, closes a draw call too.
TEST_F(MeshUIBatchTest, RenderQueueAndVertexCapacity) {
  MeshUIObject* root = MakeRoot({0, 0, 10});
  QuadWidget* first = MakeWidget(root, matA, 2);
  QuadWidget* deeper = MakeWidget(root, matA, 7);
  EXPECT_EQ(first->DrawCall(), deeper->DrawCall());
  EXPECT_EQ(first->DrawCall()->RenderQueue(), 3020);
  EXPECT_EQ(first->DrawCall()->DrawnMaterial()->renderQueue, 3020);

  MeshUI::SetDrawCallVertCapacity(3001);
  EXPECT_EQ(MeshUI::DrawCallWidgetCapacity(), 500);
  MeshUI::SetDrawCallVertCapacity(12);
  EXPECT_EQ(MeshUI::DrawCallWidgetCapacity(), 2);
  Frames(1);
  EXPECT_EQ(first->DrawCall()->VertCount(), 8);
  // Below the vertex capacity (8 < 12) but at the widget capacity (2): a new draw call.
  QuadWidget* third = MakeWidget(root, matA, 0);
  EXPECT_NE(third->DrawCall(), first->DrawCall());
  EXPECT_EQ(third->DrawCall()->RenderQueue(), 3010);
}

// A draw call past the vertex capacity (its widgets came in before a rebuild counted them) draws every
// widget: the indices are 32-bit, past 65,535 vertices.
TEST_F(MeshUIBatchTest, OversizedDrawCallDrawsEveryWidget) {
  MeshUIObject* root = MakeRoot({0, 0, 10});
  std::vector<QuadWidget*> ws;
  for (int i = 0; i < 100; ++i) ws.push_back(MakeWidget(root, matA, 0, 200));
  Frames(1);
  ASSERT_EQ(DrawCallsOf(matA).size(), 1u);
  MeshUIDrawCall* dc = DrawCallsOf(matA)[0];
  EXPECT_EQ(dc->VertCount(), 80000);
  const engine::DrawRecord* d = DrawOf(dc);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->vertexCount, 80000);
  EXPECT_EQ(d->indexCount, 120000);
  const auto& indices = dc->Mesh()->indexList(0);
  ASSERT_EQ(indices.size(), 120000u);
  EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), 79999u);
  EXPECT_EQ(indices[119994], 79996u);
  EXPECT_EQ(indices[119998], 79999u);
  // The next widget of the material gets a draw call of its own: this one counts 80,000 vertices now.
  QuadWidget* later = MakeWidget(root, matA);
  EXPECT_NE(later->DrawCall(), dc);
}

// Disabling every widget of a draw call pools it; re-enabling takes it from the pool and draws again.
TEST_F(MeshUIBatchTest, DisableAndReEnableKeepDrawCallsRight) {
  MeshUIObject* root = MakeRoot({0, 0, 10});
  std::vector<QuadWidget*> a;
  for (int i = 0; i < 3; ++i) a.push_back(MakeWidget(root, matA));
  QuadWidget* b = MakeWidget(root, matB);
  Frames(1);
  MeshUIDrawCall* dcA = a[0]->DrawCall();
  MeshUIDrawCall* dcB = b->DrawCall();
  ASSERT_TRUE(dcA && dcB);

  a[1]->enabled() ? a[1]->set_enabled(false) : void();
  Frames(1);
  EXPECT_EQ(a[1]->DrawCall(), nullptr);
  EXPECT_EQ(dcA->WidgetCount(), 2);
  EXPECT_EQ(DrawOf(dcA)->vertexCount, 8);

  a[0]->set_enabled(false);
  a[2]->gameObject()->SetActive(false);
  Frames(1);
  EXPECT_FALSE(dcA->gameObject()->activeSelf()) << "the empty draw call is pooled";
  EXPECT_EQ(dcA->DrawnMaterial(), nullptr);
  EXPECT_TRUE(DrawCallsOf(matA).empty());
  EXPECT_EQ(DrawOf(dcA), nullptr);
  EXPECT_EQ(MeshUIDrawCall::drawcallCache.size(), 1u);
  EXPECT_EQ(DrawOf(dcB)->vertexCount, 4) << "the other material's draw call is untouched";

  for (QuadWidget* w : a) {
    w->gameObject()->SetActive(true);
    w->set_enabled(true);
  }
  Frames(1);
  EXPECT_EQ(a[0]->DrawCall(), dcA) << "taken back from the pool";
  EXPECT_TRUE(MeshUIDrawCall::drawcallCache.empty());
  for (QuadWidget* w : a) EXPECT_EQ(w->DrawCall(), dcA);
  EXPECT_EQ(DrawOf(dcA)->vertexCount, 12);
  EXPECT_EQ(DrawOf(dcA)->renderQueue, 3010);
  EXPECT_EQ(dcA->DrawnMaterial()->name(), "A");
}

// When one draw call of a material is pooled, the material's other draw calls keep taking new widgets.
TEST_F(MeshUIBatchTest, DestroyingADrawCallKeepsTheOthersOfItsMaterial) {
  MeshUIObject* root = MakeRoot({0, 0, 10});
  std::vector<QuadWidget*> a;
  for (int i = 0; i < 501; ++i) a.push_back(MakeWidget(root, matA));
  Frames(1);
  MeshUIDrawCall* first = a[0]->DrawCall();
  MeshUIDrawCall* second = a[500]->DrawCall();
  ASSERT_NE(first, second);
  for (int i = 0; i < 10; ++i) a[i]->set_enabled(false);
  a[500]->set_enabled(false);
  EXPECT_EQ(DrawCallsOf(matA), std::vector<MeshUIDrawCall*>{first}) << "only the empty one left the set";
  Frames(1);
  QuadWidget* next = MakeWidget(root, matA);
  EXPECT_EQ(next->DrawCall(), first) << "the remaining draw call has room and takes it";
  Frames(1);
  EXPECT_EQ(DrawOf(first)->vertexCount, 491 * 4);
  EXPECT_EQ(DrawOf(second), nullptr);
}

// A widget whose material changes moves to a draw call of the new material; the old one is pooled when
// it becomes empty. Without a material a widget is in no draw call.
TEST_F(MeshUIBatchTest, MaterialChangeMovesTheWidget) {
  MeshUIObject* root = MakeRoot({0, 0, 10});
  QuadWidget* w = MakeWidget(root, matA);
  MeshUIDrawCall* old = w->DrawCall();
  w->material = matB;
  w->RebuildDrawcall();
  ASSERT_NE(w->DrawCall(), nullptr);
  EXPECT_EQ(w->DrawCall()->Material(), matB);
  EXPECT_FALSE(old->gameObject()->activeSelf());
  QuadWidget* other = MakeWidget(root, matB);
  Frames(1);
  EXPECT_EQ(DrawOf(other->DrawCall())->vertexCount, 8);
  w->material = nullptr;
  w->RebuildDrawcall();
  EXPECT_EQ(w->DrawCall(), nullptr);
  Frames(1);
  EXPECT_EQ(DrawOf(other->DrawCall())->vertexCount, 4) << "the widget without material is drawn no more";
  other->set_enabled(false);
  EXPECT_TRUE(DrawCallsOf(matB).empty());
  Frames(1);
  EXPECT_EQ(engine::RenderRecord::Of(camera)->draws.size(), 0u);
}

// The index cache evicts one list per insertion once it holds more than its threshold.
TEST_F(MeshUIBatchTest, TriangleIndexCache) {
  auto first = MeshUIDrawCall::GetTriangleIndexs(4, 6);
  EXPECT_EQ(*first, (std::vector<int>{0, 1, 2, 2, 3, 0}));
  EXPECT_EQ(MeshUIDrawCall::GetTriangleIndexs(4, 6), first) << "shared by index count";
  for (int q = 2; q <= 22; ++q) MeshUIDrawCall::GetTriangleIndexs(q * 4, q * 6);
  EXPECT_EQ(MeshUIDrawCall::triangleIndexCache.size(), 21u);
  EXPECT_EQ(MeshUIDrawCall::triangleIndexCacheDic.count(6), 0u) << "the oldest is gone";
  EXPECT_EQ(first->size(), 6u) << "an evicted list stays valid for who holds it";
  MeshUI::SetMaxTriangleIndexCache(5);
  MeshUIDrawCall::GetTriangleIndexs(400, 600);
  EXPECT_EQ(MeshUIDrawCall::triangleIndexCache.size(), 21u) << "a lower threshold evicts one at a time";
  EXPECT_TRUE(MeshUIDrawCall::GetTriangleIndexs(0, 0)->empty());
}

// Each draw call's copy of the source material: the text shader for the engine's font shader.
TEST_F(MeshUIBatchTest, MaterialCopyTakesTheMeshUIShaders) {
  engine::Shader font, other, text, normal;
  font.set_name("GUI/Text Shader");
  other.set_name("Unlit/Transparent");
  text.set_name("Pellux/MeshUIText");
  normal.set_name("Pellux/MeshUINormal");
  matA->shader = engine::Ref<engine::Shader>(&font);
  matA->SetColor("_Color", {1, 0, 0, 1});
  matB->shader = engine::Ref<engine::Shader>(&other);
  MeshUIObject* root = MakeRoot({0, 0, 10});
  QuadWidget* a = MakeWidget(root, matA);
  QuadWidget* b = MakeWidget(root, matB);
  EXPECT_EQ(a->DrawCall()->DrawnMaterial()->shader.Get(), &text);
  EXPECT_EQ(a->DrawCall()->DrawnMaterial()->GetColor("_Color"), (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(b->DrawCall()->DrawnMaterial()->shader.Get(), &normal);
  EXPECT_EQ(a->DrawCall()->gameObject()->name(), "A");
  EXPECT_EQ(a->DrawCall()->gameObject()->hideFlags, engine::HideFlags::HideAndDontSave);
  EXPECT_FALSE(a->DrawCall()->Renderer()->receiveShadows);
  EXPECT_TRUE(a->DrawCall()->Mesh()->isDynamic());
  a->set_enabled(false);
  b->set_enabled(false);
}

// The script-visible settings start at their documented values.
TEST_F(MeshUIBatchTest, SettingsStartValues) {
  EXPECT_EQ(MeshUI::Scale(), 1.0f);
  EXPECT_EQ(MeshUI::DrawCallVertCapacity(), 3000);
  EXPECT_EQ(MeshUI::DrawCallWidgetCapacity(), 500);
  EXPECT_EQ(MeshUI::MaxTriangleIndexCache(), 20);
  EXPECT_FLOAT_EQ(MeshUI::ViewSizeExtend(), 0.3f);
  EXPECT_FLOAT_EQ(MeshUI::FarClipPlane(), 60.0f);
  EXPECT_FLOAT_EQ(MeshUI::InViewJudgeInterval(), 1.0f);
  EXPECT_EQ(MeshUI::InViewJudgePerFrame(), 3u);
  EXPECT_EQ(MeshUI::renderQueueStart, 3010);
  EXPECT_EQ(MeshUI::UICamera(), camera);
  EXPECT_EQ(MeshUI::UICameraTran(), camera->transform());
  MeshUI::SetUICamera(nullptr);
  EXPECT_EQ(MeshUI::UICameraTran(), nullptr);
}

}  // namespace

namespace {

class MeshUILifeTest : public kestra_test::MeshUITest {};

// Destroying widgets takes them out of their draw call; destroying a root with its widgets pools the draw
// call; a widget moved under another root is registered there by RefreshRoot.
TEST_F(MeshUILifeTest, DestroyAndReparent) {
  Pellux::MeshUIObject* r1 = MakeRoot({0, 0, 10});
  Pellux::MeshUIObject* r2 = MakeRoot({1, 0, 10});
  kestra_test::QuadWidget* a = MakeWidget(r1, matA);
  kestra_test::QuadWidget* b = MakeWidget(r1, matA);
  kestra_test::QuadWidget* c = MakeWidget(r2, matA);
  Frames(1);
  Pellux::MeshUIDrawCall* dc = a->DrawCall();
  EXPECT_EQ(DrawOf(dc)->vertexCount, 12);
  engine::Object::Destroy(a->gameObject());
  Frames(2);
  EXPECT_EQ(DrawOf(dc)->vertexCount, 8);

  b->transform()->SetParent(r2->transform(), false);
  b->RefreshRoot();
  EXPECT_EQ(b->RootObj(), r2);
  EXPECT_EQ(r1->WidgetsIn(dc)->size(), 0);
  EXPECT_EQ(r2->WidgetsIn(dc)->size(), 2);
  engine::Object::Destroy(r1->gameObject());
  Frames(1);
  EXPECT_EQ(DrawOf(dc)->vertexCount, 8);

  r2->RefreshWidgetsRootObj();
  EXPECT_EQ(r2->WidgetsIn(dc)->size(), 2);
  engine::Object::Destroy(r2->gameObject());
  Frames(1);
  EXPECT_FALSE(dc->gameObject()->activeSelf()) << "its last widgets went with the root";
  EXPECT_TRUE(DrawCallsOf(matA).empty());
  EXPECT_EQ(MeshUI::Singleton()->uiObjHead, nullptr);
  EXPECT_TRUE(MeshUI::Singleton()->activedMeshUIObject.empty());
  (void)c;
}

}  // namespace
