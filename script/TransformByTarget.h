#pragma once
// A follower: late in each frame, after every update, it copies a target's world position (per axis, plus an
// offset), rotation (plus an Euler offset) and local scale, each when its switch is on. A position change
// smaller than the precision is not written.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"

namespace DorvFramework {

class TransformByTarget : public engine::ScriptBehaviour {
 public:
  // Where the target comes from when the component wakes: the object tagged "MainCamera", or none.
  enum class FindType { MainCamera = 0, None = 1 };

  engine::Ref<engine::Transform> target;
  bool syncPosition = true;
  bool syncPositionX = true;
  bool syncPositionY = true;
  bool syncPositionZ = true;
  float syncPositionPrecision = 0;
  float sqrSyncPositionPrecision = 0;
  engine::Vector3 posOffset{0, 0, 0};
  bool syncRotation = false;
  engine::Vector3 rotOffset{0, 0, 0};
  bool syncScale = false;
  FindType findType = FindType::None;

  bool SyncPosition() const { return syncPosition; }
  void SetSyncPosition(bool v) { syncPosition = v; }
  bool SyncPositionX() const { return syncPositionX; }
  void SetSyncPositionX(bool v) { syncPositionX = v; }
  bool SyncPositionY() const { return syncPositionY; }
  void SetSyncPositionY(bool v) { syncPositionY = v; }
  bool SyncPositionZ() const { return syncPositionZ; }
  void SetSyncPositionZ(bool v) { syncPositionZ = v; }
  bool SyncRotation() const { return syncRotation; }
  void SetSyncRotation(bool v) { syncRotation = v; }
  bool SyncScale() const { return syncScale; }
  void SetSyncScale(bool v) { syncScale = v; }
  float SyncPositionPrecision() const { return syncPositionPrecision; }
  // Keeps the squared precision in step.
  void SetSyncPositionPrecision(float v);
  engine::Vector3 PositionOffset() const { return posOffset; }
  void SetPositionOffset(engine::Vector3 v) { posOffset = v; }
  void SetTarget(engine::Transform* t) { target = engine::Ref<engine::Transform>(t); }

  void Awake() override;
  void LateUpdate() override;
};

// The scripts' face: the follower comes first; a missing one does nothing, and getters give 0 or zero.
// Truth values are integers (non-zero is on), answered as 1 or 0.
class TransformByTargetFunction {
 public:
  static void SetSyncPosition(TransformByTarget* t, int v);
  static int GetSyncPosition(TransformByTarget* t);
  static void SetSyncPositionX(TransformByTarget* t, int v);
  static int GetSyncPositionX(TransformByTarget* t);
  static void SetSyncPositionY(TransformByTarget* t, int v);
  static int GetSyncPositionY(TransformByTarget* t);
  static void SetSyncPositionZ(TransformByTarget* t, int v);
  static int GetSyncPositionZ(TransformByTarget* t);
  static void SetSyncRotation(TransformByTarget* t, int v);
  static int GetSyncRotation(TransformByTarget* t);
  static void SetSyncScale(TransformByTarget* t, int v);
  static int GetSyncScale(TransformByTarget* t);
  static void SetSyncPositionPrecision(TransformByTarget* t, float v);
  static float GetSyncPositionPrecision(TransformByTarget* t);
  // The object's transform, or none for a missing object.
  static void SetTarget(TransformByTarget* t, engine::GameObject* obj);
  static void SetPositionOffset(TransformByTarget* t, engine::Vector3 v);
  // With the follower alone: the current offset.
  static engine::Vector3 SetPositionOffset(TransformByTarget* t);
};

}  // namespace DorvFramework
