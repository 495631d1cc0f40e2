#pragma once
// A test widget: `quads` quads, each over the whole drawing rectangle, batched by a material the test sets.
// It counts its fills so tests can tell what a rebuild did.
#include "engine/render/Material.h"
#include "ui/meshui/MeshUIWidget.h"

namespace kestra_test {

class QuadWidget : public Pellux::MeshUIWidget {
 public:
  void OnFill(Pellux::BetterList<engine::Vector3>& verts, Pellux::BetterList<engine::Vector2>& uvs,
              Pellux::BetterList<engine::Color>& cols) override {
    ++fills;
    OnFillPositions(verts);
    for (int q = 0; q < quads; ++q) {
      uvs.Add({0, 0});
      uvs.Add({0, 1});
      uvs.Add({1, 1});
      uvs.Add({1, 0});
      Pellux::MeshUI::RepeatedFillColor(cols, color, 4);
    }
  }
  void OnFillVerts(Pellux::BetterList<engine::Vector3>& verts) override {
    ++vertFills;
    OnFillPositions(verts);
  }
  engine::Material* GetMaterial() override { return material; }

  engine::Material* material = nullptr;
  int quads = 1;
  int fills = 0;
  int vertFills = 0;

 private:
  void OnFillPositions(Pellux::BetterList<engine::Vector3>& verts) const {
    engine::Vector4 d = drawingDimensions();
    for (int q = 0; q < quads; ++q) {
      verts.Add({d.x, d.y, 0});
      verts.Add({d.x, d.w, 0});
      verts.Add({d.z, d.w, 0});
      verts.Add({d.z, d.y, 0});
    }
  }
};

}  // namespace kestra_test
