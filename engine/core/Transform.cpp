/*
 * Keeps the object tree and derives world poses from it. Only local position, rotation and scale
 * are stored; world values are worked out by recursing through parent_ up to the root, and world
 * setters convert back into the parent's space before storing. Reparenting moves the owning
 * pointer between a parent's child list and a scene's root list, then tells the engine if the
 * object's activity changed. Pose and parent changes end in Touched, so caches that compare
 * ChangeCount see them.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

Transform::~Transform() = default;

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) {
    Debug::LogError("Transform child out of bounds");
    return nullptr;
  }
  return children_.items()[static_cast<size_t>(index)]->transform();
}

// Handles one path segment per level: "a/b" takes the first child named a, then the first child of
// that one named b. There is no backtracking, so a second sibling named a is not tried when the
// first has no b.
Transform* Transform::Find(const std::string& path) const {
  const Transform* cur = this;
  size_t start = 0;
  while (cur) {
    size_t slash = path.find('/', start);
    std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const Transform* next = nullptr;
    for (auto& c : cur->children_.items())
      if (c->name() == seg) {
        next = c->transform();
        break;
      }
    // A segment without a match leaves cur null, which ends the loop and becomes the result.
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

std::unique_ptr<GameObject> Transform::TakeChild(GameObject* child) {
  return children_.take(child);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  GameObject* go = gameObject();
  // Each of these walks up the new parent's chain, so they are done only when needed: an object without
  // children (as the scene builder attaches them) cannot have the new parent below it, and a held-back
  // lifecycle needs no activity check. So building a deep tree costs the same at every level.
  if (newParent && (newParent == this || (!children_.empty() && newParent->IsChildOf(this)))) {
    Debug::LogError("SetParent: cannot make '" + go->name() + "' a child of its own descendant");
    return;
  }
  // The world pose has to be read before the move, since it is computed through the old parent
  // chain.
  Vector3 worldPos(0, 0, 0), worldScale(1, 1, 1);
  Quaternion worldRot;
  if (worldPositionStays) {
    worldPos = position();
    worldRot = rotation();
    worldScale = lossyScale();
  }
  Engine* e = Engine::Current();
  const bool notify = e && !go->lifecycleDeferred_;
  bool wasActive = notify && go->activeInHierarchy();
  // The scene matters only when the object leaves or joins the root list, so a move between two
  // parents skips the lookup. It is read while the object is still attached, because an object
  // that becomes a root is adopted by this same scene.
  Scene* oldScene = parent_ && newParent ? nullptr : go->scene();

  // Ownership is held here between the two lists. If the old owner does not give the object up,
  // nothing has been changed yet and the call ends.
  std::unique_ptr<GameObject> owned = parent_ ? parent_->TakeChild(go) : (oldScene ? oldScene->ReleaseRoot(go) : nullptr);
  if (!owned) return;
  if (newParent) {
    newParent->children_.push_back(std::move(owned));
    parent_ = newParent;
    go->scene_ = nullptr;
  } else {
    parent_ = nullptr;
    Scene* target = oldScene;
    target->AdoptRoot(std::move(owned));
  }
  if (worldPositionStays) {
    set_position(worldPos);
    set_rotation(worldRot);
    Vector3 parentScale = parent_ ? parent_->lossyScale() : Vector3(1, 1, 1);
    // Undoes the parent's scale per axis: a world scale of 6 under a parent scale of 2 gives a
    // local 3. An axis where the parent's scale is 0 cannot be divided, so it takes the world
    // value.
    for (int i = 0; i < 3; ++i) localScale_[i] = parentScale[i] != 0 ? worldScale[i] / parentScale[i] : worldScale[i];
  }
  Touched();
  if (!notify) return;
  bool nowActive = go->activeInHierarchy();
  // Activity can differ under the new ancestors, so it is compared with the value taken before the
  // move and the engine hears only of a real change.
  if (wasActive != nowActive) {
    if (nowActive)
      e->OnBecameActive(go);
    else
      e->OnBecameInactive(go);
  }
}

// Works from the back and looks at the list afresh each turn, because SetParent removes the child
// from it. World poses are kept.
void Transform::DetachChildren() {
  while (!children_.empty()) children_.items().back()->transform()->SetParent(nullptr, true);
}

int Transform::GetSiblingIndex() const {
  GameObject* go = gameObject();
  if (parent_) {
    const size_t index = parent_->children_.indexOf(go);
    return index == ChildList::npos ? 0 : static_cast<int>(index);
  }
  Scene* s = go->scene();
  if (!s) return 0;
  auto roots = s->GetRootGameObjects();
  for (size_t i = 0; i < roots.size(); ++i)
    if (roots[i] == go) return static_cast<int>(i);
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  GameObject* go = gameObject();
  ChildList* list = nullptr;
  if (parent_) {
    list = &parent_->children_;
  } else if (Scene* s = go->scene()) {
    list = &s->roots_;
  }
  if (!list) return;
  // The object is taken out first, so index counts places among the remaining siblings: moving a
  // to 1 in a, b, c gives b, a, c. No Touched call is needed, as order changes no pose.
  std::unique_ptr<GameObject> owned = list->take(go);
  if (!owned) return;
  list->insert(static_cast<size_t>(std::max(index, 0)), std::move(owned));
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

Matrix4x4 Transform::localToWorldMatrix() const {
  // Translation x rotation x scale written out rather than multiplied: the same values, as the products
  // only add zeros, for a fraction of the work (every placed vertex of the game starts here).
  const glm::mat3 r = glm::mat3_cast(localRotation_);
  const Matrix4x4 local(Vector4(r[0] * localScale_.x, 0.0f), Vector4(r[1] * localScale_.y, 0.0f),
                        Vector4(r[2] * localScale_.z, 0.0f), Vector4(localPosition_, 1.0f));
  // The parent's matrix stands on the left, so a point goes through the local pose first and then
  // through each ancestor up to the root.
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::position() const {
  if (!parent_) return localPosition_;
  // The parent's matrix is enough here, because an object's own rotation and scale do not move its
  // origin.
  return Vector3(parent_->localToWorldMatrix() * Vector4(localPosition_, 1.0f));
}

void Transform::set_position(Vector3 v) {
  localPosition_ = parent_ ? Vector3(parent_->worldToLocalMatrix() * Vector4(v, 1.0f)) : v;
  Touched();
}

Quaternion Transform::rotation() const {
  return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

void Transform::set_rotation(Quaternion q) {
  // World rotation is parent times local, so the parent's inverse goes on the left. With both
  // turning about the same axis, a parent at 30 degrees and a wanted 90 leave a local 60.
  const Quaternion local = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
  // Setting the rotation it has (each frame, for what faces the camera) changes nothing.
  if (local == localRotation_) return;
  localRotation_ = local;
  Touched();
}

// A plain per-axis product up the chain that takes no account of rotations between the levels.
Vector3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

Vector3 Transform::TransformPoint(Vector3 p) const { return Vector3(localToWorldMatrix() * Vector4(p, 1.0f)); }
Vector3 Transform::InverseTransformPoint(Vector3 p) const {
  return Vector3(worldToLocalMatrix() * Vector4(p, 1.0f));
}
// The 0 in w drops the translation but keeps rotation and scale, unlike TransformDirection, which
// only rotates.
Vector3 Transform::TransformVector(Vector3 v) const { return Vector3(localToWorldMatrix() * Vector4(v, 0.0f)); }
Vector3 Transform::InverseTransformVector(Vector3 v) const {
  return Vector3(worldToLocalMatrix() * Vector4(v, 0.0f));
}

void Transform::Translate(Vector3 delta, bool relativeToSelf) {
  set_position(position() + (relativeToSelf ? TransformDirection(delta) : delta));
}

void Transform::Rotate(Vector3 euler, bool relativeToSelf) {
  Quaternion q = math::Euler(euler);
  // Multiplying on the right turns about the object's own axes, and multiplying on the left, as
  // below, turns about the world's.
  if (relativeToSelf)
    set_localRotation(localRotation_ * q);
  else
    set_rotation(q * rotation());
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
  Vector3 d = target - position();
  // A target at the object's own position gives no direction to face, so the rotation is left as
  // it is.
  if (glm::length(d) < math::kEpsilon) return;
  set_rotation(math::LookRotation(d, worldUp));
}

}  // namespace engine
