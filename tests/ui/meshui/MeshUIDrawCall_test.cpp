#include "ui/meshui/MeshUIDrawCall.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MeshUIFixture.h"

namespace {

using engine::Color;
using engine::Vector2;
using engine::Vector3;
using Pellux::MeshUI;
using Pellux::MeshUIDrawCall;
using Pellux::MeshUIObject;
using kestra_test::QuadWidget;

class MeshUIDrawCallTest : public kestra_test::MeshUITest {
 protected:
  // The draw call's mesh holds its drawing roots' widgets one after another, far roots first, whatever a
  // rebuild wrote in place; its box holds every vertex.
  void ExpectMeshIsItsWidgets(MeshUIDrawCall* dc) {
    std::vector<Vector3> verts;
    std::vector<Vector2> uvs;
    std::vector<Color> colors;
    for (MeshUIObject* root = MeshUI::Singleton()->uiObjHead; root; root = root->Next()) {
      const auto* list = root->WidgetsIn(dc);
      if (!list) continue;
      for (Pellux::MeshUIWidget* w : *list) {
        const Pellux::MeshUIGeometry& g = w->Geometry();
        for (int i = 0; i < g.VertCount(); ++i) {
          verts.push_back(g.verts[i]);
          uvs.push_back(g.uvs[i]);
          colors.push_back(g.colors[i]);
        }
      }
    }
    const engine::Mesh* mesh = dc->Mesh();
    EXPECT_EQ(mesh->vertices(), verts);
    EXPECT_EQ(mesh->uv(), uvs);
    EXPECT_EQ(mesh->colors(), colors);
    EXPECT_EQ(mesh->GetIndexCount(0), static_cast<int>(verts.size() / 2 * 3));
    EXPECT_EQ(dc->VertCount(), static_cast<int>(verts.size()));
    engine::Bounds box = mesh->bounds();
    box.extents += Vector3(1e-4f);  // the box is carried through the widgets' matrices: rounding
    for (const Vector3& p : verts) EXPECT_TRUE(box.Contains(p)) << p.x << " " << p.y << " " << p.z;
  }
};

// Every kind of change, one after another, each followed by a frame: the mesh always comes out as a
// rebuild from nothing would make it.
TEST_F(MeshUIDrawCallTest, RebuildsInPlaceAndTheMeshIsAlwaysItsWidgets) {
  MeshUIObject* near = MakeRoot({0, 0, 10}, "Near");
  MeshUIObject* far = MakeRoot({3, 1, 20}, "Far");
  QuadWidget* a = MakeWidget(near, matA, 0, 1);
  QuadWidget* b = MakeWidget(near, matA, 1, 2, {20, 0, 0});
  QuadWidget* c = MakeWidget(far, matA, 0, 3, {0, 30, 0});
  Frames(1);
  ASSERT_EQ(DrawCallsOf(matA).size(), 1u);
  MeshUIDrawCall* dc = DrawCallsOf(matA)[0];
  ExpectMeshIsItsWidgets(dc);
  EXPECT_EQ(dc->VertCount(), 24);

  QuadWidget* replaced = nullptr;
  struct Step {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"a root moves: positions only", [&] { near->transform()->set_position({1, -1, 11}); }},
      {"the camera turns: every root faces it anew", [&] { camera->transform()->set_eulerAngles({0, 20, 10}); }},
      {"one colour: uvs and colours of that widget", [&] { b->SetColor({0.5f, 0.25f, 1, 1}); }},
      {"one widget grows: new triangles", [&] {
         c->quads = 5;
         c->SetDirty(MeshUI::RebuildType::Full);
       }},
      {"a widget's size: its vertex positions", [&] { a->SetWidth(40); }},
      {"depth re-sorts a root's list", [&] { a->SetDepth(5); }},
      {"a root passes another: a new order", [&] { far->transform()->set_position({3, 1, 5}); }},
      {"a widget goes away", [&] { engine::Object::DestroyImmediate(a->gameObject()); }},
      // A new widget of the same size in its place, perhaps at the freed one's address: its own colour.
      {"a new widget in its place", [&] {
         replaced = MakeWidget(near, matA, 5, 1);
         replaced->SetColor({0, 1, 0, 1});
       }},
      {"a widget disabled", [&] { b->set_enabled(false); }},
      {"and enabled again", [&] { b->set_enabled(true); }},
      {"a root disabled", [&] { far->set_enabled(false); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    Frames(1);
    ExpectMeshIsItsWidgets(dc);
  }
  ASSERT_TRUE(replaced);
  EXPECT_EQ(dc->Mesh()->colors().back(), Color(0, 1, 0, 1)) << "the new widget is drawn last, near root's deepest";
}

// A steady frame refills no widget: a full rebuild of the draw call (one widget's colour) writes the other
// widgets' positions and leaves their uvs and colours as they were written.
TEST_F(MeshUIDrawCallTest, AColourChangeRefillsOnlyThatWidget) {
  MeshUIObject* root = MakeRoot({0, 0, 10});
  std::vector<QuadWidget*> ws;
  for (int i = 0; i < 4; ++i) ws.push_back(MakeWidget(root, matA, i, 1, {10.0f * static_cast<float>(i), 0, 0}));
  Frames(2);
  for (QuadWidget* w : ws) EXPECT_EQ(w->fills, 1);
  MeshUIDrawCall* dc = ws[0]->DrawCall();
  ws[2]->SetColor({1, 0, 0, 1});
  Frames(1);
  EXPECT_EQ(ws[0]->fills, 1);
  EXPECT_EQ(ws[2]->fills, 2);
  EXPECT_EQ(dc->Mesh()->colors()[8], Color(1, 0, 0, 1));
  EXPECT_EQ(dc->Mesh()->colors()[0], Color::white());
  ExpectMeshIsItsWidgets(dc);
}

// A widget whose fill destroys another root at once, mid-frame: the frame's walk skips the root that is
// gone and goes on with the rest.
class RootBreaker : public QuadWidget {
 public:
  void OnFill(Pellux::BetterList<Vector3>& verts, Pellux::BetterList<Vector2>& uvs,
              Pellux::BetterList<engine::Color>& cols) override {
    QuadWidget::OnFill(verts, uvs, cols);
    if (victim) engine::Object::DestroyImmediate(victim);
    victim = nullptr;
  }
  engine::GameObject* victim = nullptr;
};

TEST_F(MeshUIDrawCallTest, ARootDestroyedAtOnceByAnotherRootsUpdateIsSkipped) {
  MeshUIObject* first = MakeRoot({0, 0, 10}, "First");
  MeshUIObject* second = MakeRoot({0, 0, 12}, "Second");
  MeshUIObject* third = MakeRoot({0, 0, 14}, "Third");
  MakeWidget(second, matA);
  QuadWidget* last = MakeWidget(third, matA);
  Frames(1);
  engine::GameObject* go = engine::GameObject::Create("Breaker");
  go->transform()->SetParent(first->transform(), false);
  auto* breaker = go->AddComponent<RootBreaker>();
  breaker->material = matA;
  breaker->victim = second->gameObject();
  breaker->RebuildDrawcall();
  third->transform()->set_position({0, 2, 14});
  Frames(1);
  EXPECT_EQ(breaker->victim, nullptr);
  EXPECT_EQ(MeshUI::Singleton()->activedMeshUIObject.size(), 2u);
  ASSERT_TRUE(last->DrawCall());
  ExpectMeshIsItsWidgets(last->DrawCall());
  EXPECT_EQ(last->DrawCall()->VertCount(), 8) << "the breaker's quad and the third root's";
}

}  // namespace
