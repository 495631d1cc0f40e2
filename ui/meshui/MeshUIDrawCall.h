#pragma once
// A draw call of the mesh UI: a hidden scene object of its own with one renderer, one mesh and a copy of
// the source material on one of the two mesh-UI shaders, batching the widgets of that source material.
// Draw calls are pooled, never destroyed; the mesh is rebuilt in the after-update phase when dirty.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stack>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "ui/meshui/BetterList.h"
#include "ui/meshui/MeshUIGeometry.h"

namespace Pellux {

class MeshUIWidget;

using ShaderGetFunc = std::function<engine::Shader*(const std::string& name)>;
// A cached triangle index list, shared by every draw call of that index count and never changed.
using TriangleIndexList = std::shared_ptr<const std::vector<int>>;

class MeshUIDrawCall : public engine::ScriptBehaviour {
 public:
  static constexpr const char* kTextShader = "Pellux/MeshUIText";
  static constexpr const char* kNormalShader = "Pellux/MeshUINormal";
  static constexpr const char* kEngineFontShader = "GUI/Text Shader";

  // Pooled draw calls, inactive.
  static inline std::vector<engine::Ref<MeshUIDrawCall>> drawcallCache;
  // The installed lookup; empty until MeshUI::SetShaderGetFunc.
  static inline ShaderGetFunc getShaderFunc;
  static inline int maxTriangleIndexCache = 20;
  static inline std::map<int, TriangleIndexList> triangleIndexCacheDic;
  static inline std::deque<TriangleIndexList> triangleIndexCache;

  // The mesh-UI shader name for a source material: the text shader for the engine's font shader.
  static std::string ShaderNameFor(const engine::Material* source);
  // The shader of that name: through the installed lookup, else the engine's search (null when neither
  // finds one).
  static engine::Shader* FindShader(const std::string& name);

  // A draw call for source material mat at render queue rq: from the pool, or a new hidden object.
  static MeshUIDrawCall* Create(engine::Material* mat, int rq);
  // Back to the pool: material copy destroyed, mesh cleared, widgets forgotten. Nothing for a draw call
  // whose object is gone.
  static void Destroy(MeshUIDrawCall* dc);
  // The shared index list of indexCount entries for vertexCount vertices in quads.
  static TriangleIndexList GetTriangleIndexs(int vertexCount, int indexCount);
  // Every live draw call that is not pooled, in creation order (the after-update rebuild walks it).
  static const std::vector<MeshUIDrawCall*>& Active() { return active_; }
  // Forgets the pool, the active list and the index cache (a new engine: the old objects are gone).
  static void ResetStatics();

  MeshUIDrawCall();
  ~MeshUIDrawCall() override;

  engine::Material* Material() const { return material.Get(); }
  int RenderQueue() const { return renderQueue; }
  void SetRenderQueue(int rq);
  // Vertices of the last rebuild.
  int VertCount() const { return vertCount_; }
  int WidgetCount() const { return widgets.size(); }
  void AddWidget(MeshUIWidget* widget);
  void RemoveWidget(MeshUIWidget* widget);
  // full: a full rebuild; otherwise a position refresh when clean. A pending full rebuild is never lowered.
  void SetDirty(bool full);
  int DirtyType() const { return dirtyType; }

  // The drawn material copy (null while pooled), the renderer and the mesh.
  engine::Material* DrawnMaterial() const { return materialCopy_.get(); }
  engine::MeshRenderer* Renderer() const { return meshRenderer; }
  engine::Mesh* Mesh() const { return mesh.get(); }
  const TriangleIndexList& TriangleIndexs() const { return triangeleIndexs; }
  const BetterList<MeshUIWidget*>& Widgets() const { return widgets; }

  // The after-update rebuild of this draw call at its dirty level; then clean. The widgets' geometry is
  // written straight into the mesh's storage. When the same widgets with the same vertex counts stand in
  // the same order as at the last full build, the triangles stay and a full rebuild rewrites the uvs and
  // colours only of the widgets filled since.
  void Rebuild();

  BetterList<MeshUIWidget*> widgets;
  engine::MeshRenderer* meshRenderer = nullptr;
  std::unique_ptr<engine::Mesh> mesh;
  engine::Ref<engine::Material> material;
  int renderQueue = 0;
  int dirtyType = 2;
  TriangleIndexList triangeleIndexs;

 private:
  // A widget as the last full build wrote it: its vertex count and the fill its uvs and colours came from.
  struct Written {
    MeshUIWidget* widget;
    int count;
    uint64_t fill;
  };
  void BuildInFull();
  void SetBoundsFromWidgets();
  std::unique_ptr<engine::Material> materialCopy_;
  std::vector<MeshUIWidget*> order_;  // the widgets in drawing order at the last walk over the roots
  std::vector<Written> written_;
  int vertCount_ = 0;
  uint64_t walkedVersion_ = ~uint64_t{0};  // the draw-list version order_ was last walked at
  static inline std::vector<MeshUIDrawCall*> active_;
};

}  // namespace Pellux
