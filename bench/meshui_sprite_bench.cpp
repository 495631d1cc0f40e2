// A full rebuild of one mesh-UI draw call of 500 sprites (simple, sliced, filled and mirrored in turn, so
// 6,500 vertices): every sprite's fill amount is set, so every sprite refills its vertices, uvs and colours,
// re-places them in world space, and the draw call gathers them all and hands them to its mesh. Against a
// plain loop that computes the same sprite geometry straight into preallocated arrays, places the
// positions and writes the colours, timed in alternating blocks of the same run. Allocations are counted
// over the rebuilds after the first one (the baseline's too), and over whole frames once the scene is steady.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocationHooks.h"
#include "BenchEngine.h"
#include "PairedTiming.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/scene/SceneManager.h"
#include "engine/uikit/UIAtlas.h"
#include "ui/meshui/MeshUI.h"
#include "ui/meshui/MeshUIDrawCall.h"
#include "ui/meshui/MeshUIObject.h"
#include "ui/meshui/MeshUISprite.h"

namespace {

using Pellux::MeshUISprite;
namespace geo = Pellux::sprite_geometry;

constexpr int kSprites = 500;

struct Scene {
  std::unique_ptr<kestra_bench::BenchEngine> engine;
  std::unique_ptr<engine::Texture2D> texture;
  std::unique_ptr<uikit::UIAtlas> atlas;
  engine::Camera* camera = nullptr;
  Pellux::MeshUIObject* root = nullptr;
  std::vector<MeshUISprite*> sprites;
};

std::unique_ptr<Scene> MakeScene() {
  auto s = std::make_unique<Scene>();
  s->engine = std::make_unique<kestra_bench::BenchEngine>("meshui-sprite");
  (*s->engine)->scenes().CreateScene("Bench");
  engine::Screen::Configure(1280, 720, 160);
  engine::GameObject* cam = engine::GameObject::Create("camera");
  cam->transform()->set_position({0, 0, -10});
  s->camera = cam->AddComponent<engine::Camera>();
  Pellux::MeshUI::SetUICamera(s->camera);

  s->texture = std::make_unique<engine::Texture2D>(256, 128);
  s->atlas = std::make_unique<uikit::UIAtlas>();
  s->atlas->set_name("hud");
  s->atlas->set_texture(s->texture.get());
  const char* names[] = {"icon", "frame", "bar", "wing"};
  for (int i = 0; i < 4; ++i) {
    uikit::UISpriteData d;
    d.name = names[i];
    d.x = 10 + i * 60, d.y = 8 + i * 20, d.width = 40, d.height = 24;
    if (i == 1) d.borderLeft = d.borderRight = 6, d.borderTop = d.borderBottom = 4;
    s->atlas->AddSprite(d);
  }

  s->root = engine::GameObject::Create("names")->AddComponent<Pellux::MeshUIObject>();
  const MeshUISprite::Type types[] = {MeshUISprite::Type::Simple, MeshUISprite::Type::Sliced,
                                      MeshUISprite::Type::Filled, MeshUISprite::Type::Mirror};
  for (int i = 0; i < kSprites; ++i) {
    engine::GameObject* go = engine::GameObject::Create("sprite");
    go->transform()->SetParent(s->root->transform(), false);
    go->transform()->set_localPosition({static_cast<float>((i % 25) * 48 - 600), static_cast<float>((i / 25) * 30 - 300), 0});
    auto* sp = go->AddComponent<MeshUISprite>();
    sp->SetSpriteName(names[i % 4]);
    sp->SetFillType(types[i % 4]);
    sp->SetWidth(44);
    sp->SetHeight(26);
    sp->SetFlipType(static_cast<MeshUISprite::Flip>(i % 3));
    sp->SetAtlas(s->atlas.get());
    s->sprites.push_back(sp);
  }
  return s;
}

// The plain version: the same geometry of every sprite computed into one preallocated set of arrays.
struct Plain {
  std::vector<engine::Vector3> verts;
  std::vector<engine::Vector2> uvs;
  std::vector<engine::Color> colors;
  std::vector<engine::Matrix4x4> matrices;
  std::vector<const uikit::UISpriteData*> records;
};

void BM_SpriteDrawCallFullRebuild(benchmark::State& state) {
  auto s = MakeScene();
  (*s->engine)->RunFrames(3);  // batched, built, and the lists at their size
  Pellux::MeshUIDrawCall* dc = s->sprites[0]->DrawCall();
  for (MeshUISprite* sp : s->sprites)
    if (sp->DrawCall() != dc) {
      state.SkipWithError("the sprites are not in one draw call");
      return;
    }
  const int vertices = dc->VertCount();

  float amount = 0.5f;
  const auto ours = [&] {
    amount = amount == 0.5f ? 0.75f : 0.5f;
    for (MeshUISprite* sp : s->sprites) sp->SetFillAmount(amount);
    // What the after-update phase runs: the root's update, then the draw call's rebuild.
    s->root->UpdateFrame();
    dc->Rebuild();
    benchmark::DoNotOptimize(dc->Mesh());
  };

  Plain p;
  p.verts.resize(static_cast<size_t>(vertices) + geo::kMaxVertices);
  p.uvs.resize(p.verts.size());
  p.colors.resize(p.verts.size());
  for (MeshUISprite* sp : s->sprites) {
    p.matrices.push_back(sp->transform()->localToWorldMatrix());
    p.records.push_back(s->atlas->GetSprite(sp->SpriteName()));
  }
  const geo::AtlasFrame frame = geo::FrameOf(*s->atlas);
  int plainCount = 0;
  const auto base = [&] {
    amount = amount == 0.5f ? 0.75f : 0.5f;
    int at = 0;
    for (size_t i = 0; i < s->sprites.size(); ++i) {
      const MeshUISprite* sp = s->sprites[i];
      const geo::Shape shape = geo::MakeShape(*p.records[i], frame, sp->FillType(), sp->FlipType(), amount, sp->FillDir(),
                                              sp->FillInvert(), sp->drawingDimensions());
      const int n = geo::Write(shape, &p.verts[static_cast<size_t>(at)], &p.uvs[static_cast<size_t>(at)]);
      const engine::Matrix4x4& m = p.matrices[i];
      const engine::Color c = sp->Color();
      for (int k = at; k < at + n; ++k) {
        p.verts[static_cast<size_t>(k)] = engine::Vector3(m * engine::Vector4(p.verts[static_cast<size_t>(k)], 1));
        p.colors[static_cast<size_t>(k)] = c;
      }
      at += n;
    }
    plainCount = at;
    benchmark::DoNotOptimize(p.verts.data());
    benchmark::DoNotOptimize(p.uvs.data());
    benchmark::DoNotOptimize(p.colors.data());
  };

  ours();  // the first rebuild of this kind sets the storage
  // Counted apart from the timing, whose own lists of times grow.
  const long long before = bench_alloc::allocations.load();
  constexpr int kCounted = 100;
  for (int i = 0; i < kCounted; ++i) ours();
  state.counters["allocs_per_rebuild"] = static_cast<double>(bench_alloc::allocations.load() - before) / kCounted;
  base();
  const long long baseBefore = bench_alloc::allocations.load();
  for (int i = 0; i < kCounted; ++i) base();
  state.counters["base_allocs_per_rebuild"] =
      static_cast<double>(bench_alloc::allocations.load() - baseBefore) / kCounted;

  kestra_bench::TimePaired(state, ours, base, vertices);
  base();
  state.counters["vertices"] = vertices;
  state.counters["same_count"] = plainCount == vertices ? 1 : 0;
  state.counters["draw_calls"] = static_cast<double>(Pellux::MeshUIDrawCall::Active().size());
  if (state.counters.count("ours_ns")) {
    state.counters["ours_Mverts_per_s"] = 1e3 / state.counters["ours_ns"];
    state.counters["base_Mverts_per_s"] = 1e3 / state.counters["base_ns"];
  }
  s->engine.reset();
}
BENCHMARK(BM_SpriteDrawCallFullRebuild)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Whole frames in which every sprite changes: the player loop, the mesh UI's after-update rebuild and the
// render pass with its record, for the allocations a steady frame makes.
void BM_SpriteFrameFullRebuild(benchmark::State& state) {
  auto s = MakeScene();
  (*s->engine)->RunFrames(3);
  float amount = 0.5f;
  const auto frame = [&] {
    amount = amount == 0.5f ? 0.75f : 0.5f;
    for (MeshUISprite* sp : s->sprites) sp->SetFillAmount(amount);
    (*s->engine)->Step();
  };
  frame();
  const long long before = bench_alloc::allocations.load();
  long long frames = 0;
  for (auto _ : state) {
    frame();
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(bench_alloc::allocations.load() - before) / static_cast<double>(frames);
  s->engine.reset();
}
BENCHMARK(BM_SpriteFrameFullRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
