#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ChildList.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

class GameObject;

// The hierarchy: a Transform owns its children's objects, in sibling order. World values are computed
// from the parent chain on demand.
class Transform final : public Component {
 public:
  ~Transform() override;

  Transform* parent() const { return parent_; }
  // worldPositionStays keeps the world pose; otherwise the local values are kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  void set_parent(Transform* p) { SetParent(p, true); }
  Transform* root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  // A child by name, or by a "a/b/c" path of names below this transform.
  Transform* Find(const std::string& path) const;
  void DetachChildren();
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform* other) const;

  Vector3 localPosition() const { return localPosition_; }
  void set_localPosition(Vector3 v) {
    localPosition_ = v;
    Touched();
  }
  Quaternion localRotation() const { return localRotation_; }
  void set_localRotation(Quaternion q) {
    localRotation_ = glm::normalize(q);
    Touched();
  }
  Vector3 localScale() const { return localScale_; }
  void set_localScale(Vector3 v) {
    localScale_ = v;
    Touched();
  }
  Vector3 localEulerAngles() const { return math::EulerAngles(localRotation_); }
  void set_localEulerAngles(Vector3 e) {
    localRotation_ = math::Euler(e);
    Touched();
  }

  Vector3 position() const;
  void set_position(Vector3 v);
  Quaternion rotation() const;
  void set_rotation(Quaternion q);
  Vector3 eulerAngles() const { return math::EulerAngles(rotation()); }
  void set_eulerAngles(Vector3 e) { set_rotation(math::Euler(e)); }
  Vector3 lossyScale() const;

  Vector3 right() const { return rotation() * math::Right(); }
  Vector3 up() const { return rotation() * math::Up(); }
  Vector3 forward() const { return rotation() * math::Forward(); }
  void set_forward(Vector3 f) { set_rotation(math::LookRotation(f)); }

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;
  Vector3 TransformPoint(Vector3 p) const;
  Vector3 InverseTransformPoint(Vector3 p) const;
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(Vector3 d) const { return glm::inverse(rotation()) * d; }
  Vector3 TransformVector(Vector3 v) const;
  Vector3 InverseTransformVector(Vector3 v) const;

  void Translate(Vector3 delta, bool relativeToSelf = true);
  void Rotate(Vector3 euler, bool relativeToSelf = true);
  void LookAt(Vector3 target, Vector3 worldUp = math::Up());
  void LookAt(const Transform* target) { LookAt(target->position()); }

  const std::vector<std::unique_ptr<GameObject>>& childObjects() const { return children_.items(); }

  // Grows whenever any transform's local pose or parent changes, so that caches of world poses (the
  // physics colliders) can tell in one comparison that nothing moved.
  static uint64_t ChangeCount() { return changeCount_.load(std::memory_order_relaxed); }

 private:
  friend class GameObject;
  friend class Scene;
  friend class Engine;
  std::unique_ptr<GameObject> TakeChild(GameObject* child);
  static void Touched() { changeCount_.fetch_add(1, std::memory_order_relaxed); }
  static inline std::atomic<uint64_t> changeCount_{0};

  Transform* parent_ = nullptr;
  ChildList children_;
  Vector3 localPosition_{0, 0, 0};
  Quaternion localRotation_ = math::Identity();
  Vector3 localScale_{1, 1, 1};
};

}  // namespace engine
