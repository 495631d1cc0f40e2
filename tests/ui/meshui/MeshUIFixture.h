/*
 * Gives each test a UI camera, two materials and a small scene kit to check batching and drawing
 * with. Roots come first and widgets are hung below them; once a frame has run, DrawCallsOf shows
 * how a material was batched and DrawOf what the camera recorded. The fixture owns the materials,
 * while scene objects and draw calls refer to them by raw pointer.
 */
#pragma once
// A camera at the origin looking along +Z, materials to batch by, and helpers that make roots and quad
// widgets below them.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderPass.h"
#include "support/EngineFixture.h"
#include "QuadWidget.h"
#include "ui/meshui/MeshUI.h"
#include "ui/meshui/MeshUIDrawCall.h"
#include "ui/meshui/MeshUIObject.h"

namespace kestra_test {

class MeshUITest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::GameObject* camGo = engine::GameObject::Create("UICamera");
    camGo->set_tag("MainCamera");
    camera = camGo->AddComponent<engine::Camera>();
    Pellux::MeshUI::SetUICamera(camera);
    matA = MakeMaterial("A");
    matB = MakeMaterial("B");
  }
  void TearDown() override {
    // The base teardown comes first: widgets still alive hold raw material pointers, which would
    // dangle if materials_ were cleared before it.
    EngineTest::TearDown();
    materials_.clear();
  }

  engine::Material* MakeMaterial(const std::string& name) {
    // Each material has its own allocation, so pointers handed out earlier stay valid when the
    // vector grows.
    materials_.push_back(std::make_unique<engine::Material>());
    materials_.back()->set_name(name);
    return materials_.back().get();
  }
  Pellux::MeshUIObject* MakeRoot(engine::Vector3 pos, const std::string& name = "Root") {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->set_position(pos);
    return go->AddComponent<Pellux::MeshUIObject>();
  }
  QuadWidget* MakeWidget(Pellux::MeshUIObject* root, engine::Material* mat, int depth = 0, int quads = 1,
                         engine::Vector3 local = {0, 0, 0}) {
    engine::GameObject* go = engine::GameObject::Create("Widget");
    go->transform()->SetParent(root->transform(), false);
    go->transform()->set_localPosition(local);
    QuadWidget* w = go->AddComponent<QuadWidget>();
    w->material = mat;
    w->quads = quads;
    w->depth = depth;
    // Material, quads and depth are plain fields written after AddComponent, so the rebuild has to
    // follow them to see their values.
    w->RebuildDrawcall();
    return w;
  }
  const std::vector<Pellux::MeshUIDrawCall*>& DrawCallsOf(engine::Material* m) {
    return Pellux::MeshUI::Singleton()->DrawCallsOf(m);
  }
  // Gives the first draw recorded for the call's renderer, or null when the camera has no record
  // or did not draw it. The draw call itself must not be null.
  const engine::DrawRecord* DrawOf(const Pellux::MeshUIDrawCall* dc) {
    const engine::CameraRecord* rec = engine::RenderRecord::Of(camera);
    if (!rec) return nullptr;
    auto draws = rec->DrawsOf(dc->Renderer());
    return draws.empty() ? nullptr : draws.front();
  }

  engine::Camera* camera = nullptr;
  engine::Material* matA = nullptr;
  engine::Material* matB = nullptr;

 private:
  std::vector<std::unique_ptr<engine::Material>> materials_;
};

}  // namespace kestra_test
