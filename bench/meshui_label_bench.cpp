// 1,000 name labels of 12 characters, each on the board above one of 1,000 characters in front of the
// camera. Each frame one label's text changes while the camera moves (strafing and stepping back and forth,
// so every board rescales and every label's vertices are re-placed, while the far-to-near order stays): the
// whole frame (the boards' updates, the one full layout, the re-placing, the draw calls' rebuilds and the
// render pass record) against a baseline in the same run that does the same data work alone: that one
// label's layout and transform, and the re-placing of the other 999 labels' vertices, on plain lists.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AllocationHooks.h"
#include "BenchEngine.h"
#include "PairedTiming.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/RenderPass.h"
#include "engine/scene/SceneManager.h"
#include "ui/meshui/MeshUIDrawCall.h"
#include "ui/meshui/MeshUILabel.h"
#include "ui/meshui/MeshUIObject.h"

namespace {

constexpr int kLabels = 1000;
constexpr int kMaxSettleFrames = 2000;  // the in-view passes judge 3 boards a frame

// A label that counts its full layouts, to show that only the changed one is laid out.
class CountingLabel : public Pellux::MeshUILabel {
 public:
  static inline long long fills = 0;
  void OnFill(Pellux::BetterList<engine::Vector3>& verts, Pellux::BetterList<engine::Vector2>& uvs,
              Pellux::BetterList<engine::Color>& cols) override {
    ++fills;
    MeshUILabel::OnFill(verts, uvs, cols);
  }
};

std::string NameOf(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "Warrior-%04d", n % 10000);  // 12 characters
  return buf;
}

struct World {
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::Font> font;
  engine::Camera* camera = nullptr;
  std::vector<CountingLabel*> labels;
  std::vector<Pellux::MeshUIObject*> boards;
};

std::unique_ptr<World> MakeWorld() {
  auto w = std::make_unique<World>();
  w->engine = kestra_bench::SteppedEngine(1.0 / 60.0);
  w->font = std::make_unique<engine::Font>();
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  if (!w->font->LoadFromMemory({(std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()})) return nullptr;
  engine::GameObject* cam = engine::GameObject::Create("camera");
  w->camera = cam->AddComponent<engine::Camera>();
  Pellux::MeshUI::SetUICamera(w->camera);
  // A 40 x 25 grid of boards from 12 to 50 units away, all in view wherever the camera goes.
  for (int i = 0; i < kLabels; ++i) {
    engine::GameObject* board = engine::GameObject::Create("board");
    const float z = 12 + static_cast<float>(i % 39);
    board->transform()->set_position({(static_cast<float>(i % 40) - 20) * 0.5f, static_cast<float>(i / 40) * 0.5f - 6, z});
    w->boards.push_back(board->AddComponent<Pellux::MeshUIObject>());
    engine::GameObject* go = engine::GameObject::Create("name");
    go->transform()->SetParent(board->transform(), false);
    auto* label = go->AddComponent<CountingLabel>();
    label->SetFont(w->font.get());
    label->SetText(NameOf(i));
    w->labels.push_back(label);
  }
  // Until every board is drawing.
  for (int f = 0; f < kMaxSettleFrames; ++f) {
    w->engine->Step();
    bool all = true;
    for (Pellux::MeshUIObject* b : w->boards) all = all && b->Drawing();
    if (all) break;
  }
  return w;
}

// The camera's place at frame f: a slow strafe and a step back and forth.
engine::Vector3 CameraAt(long long f) {
  const float t = static_cast<float>(f) * 0.05f;
  return {std::sin(t) * 2, 0, std::sin(t * 0.7f) * 1.5f - 2};
}

void BM_OneLabelChangesWhileTheCameraMoves(benchmark::State& state) {
  auto w = MakeWorld();
  if (!w) {
    state.SkipWithError("DejaVu Sans is missing: run scripts/install-deps");
    return;
  }
  long long frame = 0;
  const auto ours = [&] {
    ++frame;
    w->labels[static_cast<size_t>(frame % kLabels)]->SetText(NameOf(static_cast<int>(frame + kLabels)));
    w->camera->transform()->set_position(CameraAt(frame));
    w->engine->Step();
  };

  // The baseline's lists: each label's local vertices and world matrix as the frame left them.
  std::vector<Pellux::BetterList<engine::Vector3>> local(kLabels);
  std::vector<Pellux::MeshUIGeometry> world(kLabels);
  std::vector<engine::Matrix4x4> matrices(kLabels);
  for (int i = 0; i < kLabels; ++i) {
    local[i] = w->labels[i]->LocalVerts();
    matrices[i] = w->labels[i]->transform()->localToWorldMatrix();
    world[i] = w->labels[i]->Geometry();  // with its uvs and colours, so the baseline's lists are grown too
  }
  Pellux::MeshUILabelLayout::Style style;
  style.font = w->font.get();
  std::u32string chars;
  long long baseFrame = 0;
  const auto base = [&] {
    ++baseFrame;
    const int changed = static_cast<int>(baseFrame % kLabels);
    const std::string text = NameOf(static_cast<int>(baseFrame + kLabels));
    engine::Font::DecodeText(text, chars);
    local[changed].Clear();
    world[changed].Clear();
    float width = 0;
    Pellux::MeshUILabelLayout::Fill(style, chars, local[changed], &world[changed].uvs, &world[changed].colors,
                                    width);
    for (int i = 0; i < kLabels; ++i) {
      const int n = local[i].size();
      world[i].verts.Resize(n);
      const engine::Vector3* from = local[i].buffer();
      engine::Vector3* to = world[i].verts.buffer();
      for (int v = 0; v < n; ++v) to[v] = engine::Vector3(matrices[i] * engine::Vector4(from[v], 1.0f));
    }
    benchmark::DoNotOptimize(world[changed].verts.buffer());
  };

  for (int i = 0; i < 10; ++i) ours();  // every list reaches its size
  // Counted apart from the timing, whose own lists of times grow.
  const long long allocBefore = bench_alloc::allocations.load();
  const long long fillsBefore = CountingLabel::fills;
  constexpr int kCounted = 200;
  for (int i = 0; i < kCounted; ++i) ours();
  state.counters["allocs_per_frame"] = static_cast<double>(bench_alloc::allocations.load() - allocBefore) / kCounted;
  state.counters["layouts_per_frame"] = static_cast<double>(CountingLabel::fills - fillsBefore) / kCounted;
  const long long baseAllocBefore = bench_alloc::allocations.load();
  for (int i = 0; i < kCounted; ++i) base();
  state.counters["base_allocs_per_frame"] =
      static_cast<double>(bench_alloc::allocations.load() - baseAllocBefore) / kCounted;

  kestra_bench::TimePaired(state, ours, base, 1);

  const engine::CameraRecord* rec = engine::RenderRecord::Of(w->camera);
  int vertices = 0;
  if (rec)
    for (const engine::DrawRecord& d : rec->draws) vertices += d.vertexCount;
  int drawing = 0;
  for (Pellux::MeshUIObject* b : w->boards) drawing += b->Drawing() ? 1 : 0;
  state.counters["boards_drawing"] = drawing;
  state.counters["draws"] = rec ? static_cast<double>(rec->draws.size()) : 0;
  state.counters["vertices"] = vertices;
  w->labels.clear();
  w->engine.reset();
}
BENCHMARK(BM_OneLabelChangesWhileTheCameraMoves)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
