#pragma once
// The world-space mesh UI: the singleton with its settings, camera and material table, and the batching
// of widgets into draw calls. Scripts reach the settings through the static members (Lua "MeshUI").
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "ui/meshui/MeshUIDrawCall.h"

namespace Pellux {

class MeshUIObject;
class MeshUIWidget;

class MeshUI {
 public:
  // A widget's pending rebuild; it only rises until the root object's update carries it out.
  enum class RebuildType : int { None = 0, TransformOnly = 1, VertsOnly = 2, Full = 3 };

  static inline MeshUI* s_Singleton = nullptr;
  static inline int renderQueueStart = 3010;

  engine::Ref<engine::Camera> camera;
  engine::Ref<engine::Transform> camTran;
  float scale = 1;
  int drawCallVertCapacity = 3000;
  int drawCallWidgetCapacity = 500;
  // The material table, keyed by the source material's instance id: per material the draw calls that
  // take its new widgets, in the order they were made.
  struct MaterialEntry {
    engine::Ref<engine::Material> material;
    std::vector<MeshUIDrawCall*> drawcalls;
  };
  std::map<int, MaterialEntry> drawcalls;
  MeshUIObject* uiObjHead = nullptr;
  std::vector<MeshUIObject*> activedMeshUIObject;

  // Script-visible statics.
  static engine::Camera* UICamera();
  static void SetUICamera(engine::Camera* cam);
  static engine::Transform* UICameraTran();
  static float Scale();
  static void SetScale(float s);
  static int DrawCallVertCapacity();
  static void SetDrawCallVertCapacity(int capacity);
  static int DrawCallWidgetCapacity();
  static int MaxTriangleIndexCache();
  static void SetMaxTriangleIndexCache(int n);
  static float ViewSizeExtend();
  static void SetViewSizeExtend(float e);
  static float FarClipPlane();
  static void SetFarClipPlane(float f);
  static float InViewJudgeInterval();
  static void SetInViewJudgeInterval(float seconds);
  static unsigned InViewJudgePerFrame();
  static void SetInViewJudgePerFrame(unsigned n);
  static int RenderQueueStart() { return renderQueueStart; }
  static void SetRenderQueueStart(int rq) { renderQueueStart = rq; }
  // Stores the lookup as it is, replacing any earlier one; needs no instance.
  static void SetShaderGetFunc(ShaderGetFunc shaderGetFunc);
  // The instance, made on first call.
  static MeshUI* Singleton();
  // Whether the instance exists, without making it.
  static bool Existed() { return s_Singleton != nullptr; }

  // Puts a widget into a draw call of its material and under its nearest root object.
  void DrawWidget(MeshUIWidget* widget);
  // Takes a disabled widget out of its root object and its draw call.
  void UnDrawWidget(MeshUIWidget* widget);
  void AddRootObject(MeshUIObject* uiObj);
  void RemoveRootObject(MeshUIObject* uiObj);
  // The draw calls of a material that take new widgets (empty when it has none).
  const std::vector<MeshUIDrawCall*>& DrawCallsOf(const engine::Material* mat) const;

  static void RepeatedFillColor(BetterList<engine::Color>& cols, engine::Color col, int repeat);

  // Drops every mesh-UI state of the last engine (its objects are gone) and the instance; settings
  // return to their start values. Called when an engine starts.
  static void ResetForNewEngine();

 private:
  MeshUI();
  void destroyDrawCall(MeshUIDrawCall* dc);
  // The per-frame work in the engine's after-update phase: root objects' updates, then the draw calls'
  // rebuilds. Installed once per engine.
  void EnsureFrameHook();
  static void AfterUpdate();
  int hookId_ = 0;
  const void* hookEngine_ = nullptr;
  // Counts roots leaving the list, so the frame's walk knows when to look its copy up again.
  uint64_t rootRemovals_ = 0;
};

}  // namespace Pellux
