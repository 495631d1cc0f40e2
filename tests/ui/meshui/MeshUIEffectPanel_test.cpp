#include "ui/meshui/MeshUIEffectPanel.h"

#include <gtest/gtest.h>

#include "MeshUIFixture.h"
#include "engine/render/Renderer.h"

namespace {

using Pellux::MeshUIEffectPanel;
using Pellux::MeshUIObject;
using kestra_test::QuadWidget;

class MeshUIEffectPanelTest : public kestra_test::MeshUITest {
 protected:
  // An effect object below the root with a mesh renderer (materials at queues q1, q2) and a particle
  // system's renderer (queue q3) on a child.
  engine::GameObject* MakeEffect(MeshUIObject* root, int q1, int q2, int q3) {
    engine::GameObject* fx = engine::GameObject::Create("Effect");
    fx->transform()->SetParent(root->transform(), false);
    auto* r = fx->AddComponent<engine::MeshRenderer>();
    engine::Material* m1 = MakeMaterial("fx1");
    engine::Material* m2 = MakeMaterial("fx2");
    m1->renderQueue = q1;
    m2->renderQueue = q2;
    r->sharedMaterials = {engine::Ref<engine::Material>(m1), engine::Ref<engine::Material>(m2)};
    engine::GameObject* sparks = engine::GameObject::Create("Sparks");
    sparks->transform()->SetParent(fx->transform(), false);
    auto* p = sparks->AddComponent<engine::ParticleSystemRenderer>();
    engine::Material* m3 = MakeMaterial("fx3");
    m3->renderQueue = q3;
    p->set_sharedMaterial(m3);
    sparks->SetActive(false);  // inactive ones are swept too
    renderer = r;
    particles = p;
    return fx;
  }
  std::vector<int> Queues() {
    std::vector<int> q;
    for (engine::Material* m : renderer->materials()) q.push_back(m->renderQueue);
    q.push_back(particles->material()->renderQueue);
    return q;
  }
  engine::MeshRenderer* renderer = nullptr;
  engine::ParticleSystemRenderer* particles = nullptr;
};

// The lowest material lands one above the widget's draw call, the others keep their distances; each
// material (the particle system's among the renderers) is shifted once.
TEST_F(MeshUIEffectPanelTest, FollowsTheWidgetsDrawCall) {
  MeshUIObject* root = MakeRoot({0, 0, 10});
  QuadWidget* w = MakeWidget(root, matA, 2);
  ASSERT_EQ(w->DrawCall()->RenderQueue(), 3020);
  engine::GameObject* fx = MakeEffect(root, 3000, 3002, 3005);
  auto* panel = fx->AddComponent<MeshUIEffectPanel>();
  panel->Widget = engine::Ref<Pellux::MeshUIWidget>(w);
  Frames(1);
  EXPECT_EQ(panel->panel.Get(), root);
  EXPECT_EQ(root->EffectPanels(), std::vector<MeshUIEffectPanel*>{panel});
  EXPECT_EQ(Queues(), (std::vector<int>{3021, 3023, 3026}));
  EXPECT_EQ(panel->CollectMaterials().size(), 3u);
  EXPECT_EQ(renderer->sharedMaterials[0].Get(), renderer->materials()[0]) << "the renderer's own copies";

  // Unchanged target: nothing is touched; after a reset the queues are put back in place.
  renderer->materials()[0]->renderQueue = 4000;
  Frames(1);
  EXPECT_EQ(renderer->materials()[0]->renderQueue, 4000);
  panel->ResetRenderQueue();
  renderer->materials()[0]->renderQueue = 3021;
  renderer->materials()[1]->renderQueue = 3030;
  Frames(1);
  EXPECT_EQ(Queues(), (std::vector<int>{3021, 3030, 3026}));

  // Below: the lowest goes one under the draw call; the widget moving to another draw call is followed.
  panel->m_LayerType = MeshUIEffectPanel::Type::Below;
  Frames(1);
  EXPECT_EQ(Queues(), (std::vector<int>{3019, 3028, 3024}));
  panel->m_LayerType = MeshUIEffectPanel::Type::Same;
  panel->m_RenderQueueOffset = 4;
  w->material = matB;
  w->depth = 0;
  w->RebuildDrawcall();
  Frames(1);
  EXPECT_EQ(w->DrawCall()->RenderQueue(), 3010);
  EXPECT_EQ(Queues(), (std::vector<int>{3014, 3023, 3019}));

  engine::Object::DestroyImmediate(panel);
  EXPECT_TRUE(root->EffectPanels().empty());
}

// Without a widget the target comes from the mesh UI's base queue; without a root the panel is placed
// once, before its first frame.
TEST_F(MeshUIEffectPanelTest, NoWidgetOrNoRoot) {
  MeshUIObject* root = MakeRoot({0, 0, 10});
  engine::GameObject* fx = MakeEffect(root, 3000, 3002, 3001);
  auto* panel = fx->AddComponent<MeshUIEffectPanel>();
  Frames(1);
  EXPECT_EQ(panel->AppliedRenderQueue(), 3011);
  EXPECT_EQ(Queues(), (std::vector<int>{3011, 3013, 3012}));

  engine::GameObject* loose = engine::GameObject::Create("Loose");
  auto* lr = loose->AddComponent<engine::MeshRenderer>();
  engine::Material* m = MakeMaterial("loose");
  m->renderQueue = 2000;
  lr->set_sharedMaterial(m);
  auto* alone = loose->AddComponent<MeshUIEffectPanel>();
  alone->m_LayerType = MeshUIEffectPanel::Type::Same;
  Frames(1);
  EXPECT_EQ(alone->panel.Get(), nullptr);
  EXPECT_EQ(lr->material()->renderQueue, 3010);
  lr->material()->renderQueue = 100;
  Frames(2);
  EXPECT_EQ(lr->material()->renderQueue, 100) << "not registered: never updated again";
}

}  // namespace
