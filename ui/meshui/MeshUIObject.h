#pragma once
// The root of one group of mesh-UI widgets (the board above a character): turns the group to face the
// camera and scales it to a constant size on screen, keeps per draw call its widgets in drawing order and
// hands their geometry to the draw call, keeps its place in the draw list (drawing roots, farthest first),
// and is judged in or out of view a few roots per frame.
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/IntervalPerform.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/math/Math.h"
#include "ui/meshui/BetterList.h"
#include "ui/meshui/MeshUIGeometry.h"

namespace Pellux {

class MeshUIDrawCall;
class MeshUIEffectPanel;
class MeshUIWidget;

class MeshUIObject : public engine::ScriptBehaviour {
 public:
  using WidgetList = BetterList<MeshUIWidget*>;

  MeshUIObject();
  ~MeshUIObject() override;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void AddWidget(MeshUIDrawCall* dc, MeshUIWidget* widget);
  void RemoveWidget(MeshUIWidget* widget);
  void RemoveDrawCall(MeshUIDrawCall* drawcall);
  // Queues the widget's list for re-sorting at the next update; nothing for an unregistered widget.
  void SortWidget(MeshUIWidget* widget);
  // Appends this root's widgets in dc, in drawing order (the draw call's rebuild walks the roots so).
  void fillDrawcall(MeshUIDrawCall* dc, std::vector<MeshUIWidget*>& order) const;
  void RefreshWidgetsRootObj();
  void addEffectSort(MeshUIEffectPanel* uiSort);
  void removeEffectSort(MeshUIEffectPanel* uiSort);
  void setDraw(bool draw);
  void SyncRotation();
  void SyncScale();
  void InScreenJudge();
  // The per-frame update in the after-update phase (while enabled).
  void UpdateFrame();

  engine::Vector3 Pos() const;
  MeshUIObject* Next() const { return next; }
  MeshUIObject* Prior() const { return prior; }
  bool Drawing() const { return drawing; }
  float DisToCamera() const { return disToCamera; }
  // This root's widgets in dc, in drawing order (null when it has none there).
  const WidgetList* WidgetsIn(MeshUIDrawCall* dc) const;
  const std::vector<MeshUIEffectPanel*>& EffectPanels() const { return container; }

  static float scaleFactor();
  static IntervalPerform<MeshUIObject*>& GetIntervalPerform();
  static float inScreenJudgeInterval();
  static void set_inScreenJudgeInterval(float seconds);
  static unsigned inScreenJudgePerFrame();
  static void set_inScreenJudgePerFrame(unsigned n);
  // The UI camera's pose, taken once for the roots' updates of a frame (each root faces the camera and
  // measures its depth from it) and let go after them, so that a judging pass reads the camera as it is.
  static void CaptureCamera();
  static void ReleaseCamera();
  // Drops the judging worker, the maps and the scale cache (a new engine); settings back to the start.
  static void ResetStatics();

  // Grows whenever the draw list or a drawing root's widget lists may have changed (links, additions,
  // removals, sorts): a draw call that walked them at the same count holds their order still.
  static uint64_t DrawListVersion() { return drawListVersion_; }
  static void DrawListChanged() { ++drawListVersion_; }

  static inline float viewSizeExtend = 0.3f;
  static inline float farClipPlane = 60.0f;

  std::vector<MeshUIEffectPanel*> container;
  MeshUIObject* prior = nullptr;
  MeshUIObject* next = nullptr;
  std::unordered_map<MeshUIDrawCall*, std::unique_ptr<WidgetList>> widgets;
  std::vector<MeshUIDrawCall*> drawcallHash;
  std::unordered_map<MeshUIWidget*, WidgetList*> widgetLookup;
  std::vector<MeshUIWidget*> widgetHash;
  std::vector<WidgetList*> waitForSort;
  float disToCamera = 0;
  bool drawing = false;
  // The own transform, from Awake to OnDestroy. It lives as long as this component does, so the per-frame
  // work reads it without the liveness check (one memory read fewer per root and frame).
  engine::Ref<engine::Transform> tran;

 private:
  void SetDrawCallsDirty();
  void RefreshDepth();
  static engine::Routine AnsycInScreenJudge();
  static void InScreenJudgeStepPerform(MeshUIObject* obj);

  struct Statics;
  static Statics& S();
  static inline uint64_t drawListVersion_ = 0;
};

}  // namespace Pellux
