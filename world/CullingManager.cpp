/*
 * Switches renderers off for the span of one camera's rendering when none of their boxes can be
 * seen, and on again afterwards. Targets register a node holding copies of their boxes;
 * CullingCamera extracts the frustum planes in OnPreCull and starts the pass, and OnPostRender
 * ends it. The list of culled nodes links the two halves, so each pass must be followed by
 * RestoreRenderers. Plane extraction and sphere tests are separate helpers below.
 */
#include "world/CullingManager.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace Kestra {

namespace {
constexpr size_t kBlockNodes = 256;

// The boxes are copied, so a target whose bounds change must call RefreshBounds to be tested
// against the new ones. A target without boxes gets a count of 0 and is never culled.
void CopyBoxes(CullingManager::Node& n) {
  const std::vector<engine::Bounds>* boxes = n.target ? n.target->CullingBounds() : nullptr;
  n.boxCount = boxes ? static_cast<uint32_t>(boxes->size()) : 0;
  n.moreBoxes.reset();
  // Missing boxes give a count of 0 and always land in this branch, which is why the other one can
  // use the pointer unchecked.
  if (n.boxCount <= CullingManager::Node::kInlineBoxes) {
    if (boxes) std::copy(boxes->begin(), boxes->end(), n.inlineBoxes.begin());
  } else {
    n.moreBoxes = std::make_unique<engine::Bounds[]>(n.boxCount);
    std::copy(boxes->begin(), boxes->end(), n.moreBoxes.get());
  }
}
}  // namespace

// Free nodes form a stack linked through prev. Blocks are added and never resized, so a node's
// address stays valid while the list of blocks grows.
CullingManager::Node* CullingManager::NewNode() {
  if (!free_) {
    blocks_.push_back(std::make_unique<Node[]>(kBlockNodes));
    Node* block = blocks_.back().get();
    // Handed out from the start of the block, so renderers registered one after another sit in order.
    for (size_t i = kBlockNodes; i-- > 0;) {
      block[i].prev = free_;
      free_ = &block[i];
    }
  }
  Node* n = free_;
  free_ = n->prev;
  n->prev = nullptr;
  return n;
}

// Appends to the end of the list, and the node returned is the caller's key for refreshing and
// unregistering. The target is held as a plain pointer, so it must unregister before it is
// destroyed.
CullingManager::Node* CullingManager::RegisterRenderer(CullingTarget* renderer) {
  Node* n = NewNode();
  n->target = renderer;
  n->culledSlot = -1;
  n->renderer = renderer ? engine::Ref<engine::Renderer>(renderer->CulledRenderer()) : nullptr;
  n->prev = last_;
  n->next = nullptr;
  if (last_) {
    last_->next = n;
  } else {
    first_ = n;
  }
  last_ = n;
  ++count_;
  CopyBoxes(*n);
  return n;
}

void CullingManager::UnregisterRenderer(Node* node) {
  // A free node has no target, so a second call does nothing. That holds only until the node is
  // handed out again, so callers must drop the pointer after unregistering.
  if (!node || !node->target) return;
  // The slot is blanked rather than erased, because erasing would shift the later nodes away from
  // their stored culledSlot.
  if (node->culledSlot >= 0) culled_[static_cast<size_t>(node->culledSlot)] = nullptr;
  if (node->prev) {
    node->prev->next = node->next;
  } else {
    first_ = node->next;
  }
  if (node->next) {
    node->next->prev = node->prev;
  } else {
    last_ = node->prev;
  }
  --count_;
  node->prev = node->next = nullptr;
  node->target = nullptr;
  node->culledSlot = -1;
  node->moreBoxes.reset();
  node->renderer = nullptr;
  // From here prev is the link of the free stack, so it may be set only after the neighbours have
  // been joined.
  node->prev = free_;
  free_ = node;
}

void CullingManager::RefreshBounds(Node* node) {
  if (node && node->target) CopyBoxes(*node);
}

void CullingManager::CullingRenderers(std::span<const engine::Plane> planes) {
  // The check only logs. Entries left from an earlier pass stay in front of start, so the next
  // restore still switches their renderers on.
  if (!culled_.empty()) engine::Debug::LogAssertion("Assertion failed: the culled list is not empty when a culling pass starts");
  // First the box tests over the nodes alone, listing the renderers to switch off; then the switching, in
  // a loop of its own, whose reads of the renderer objects do not wait on one another.
  const size_t start = culled_.size();
  for (Node* n = first_; n;) {
    Node* next = n->next;
    const uint32_t count = n->boxCount;
    if (count > 0) {
      const engine::Bounds* boxes = n->boxes();
      bool seen = false;
      // One visible box is enough to keep the renderer, and the loop stops there.
      for (uint32_t i = 0; i < count && !seen; ++i) seen = engine::GeometryUtility::TestPlanesAABB(planes, boxes[i]);
      if (!seen) culled_.push_back(n);
    }
    n = next;
  }
  // Compacts the list in place; kept never passes i, so no unread entry is overwritten. If A, B
  // and C are listed and B is already off, A gets slot 0, C slot 1, and the list shrinks to two.
  size_t kept = start;
  for (size_t i = start; i < culled_.size(); ++i) {
    Node* n = culled_[i];
    engine::Renderer* r = n->renderer.Get();
    // The target may have had no renderer when it registered, or a different one since, so it is
    // asked again when the reference is empty.
    if (!r && (r = n->target->CulledRenderer())) n->renderer = engine::Ref<engine::Renderer>(r);
    // Only a renderer that is on now is switched off, so that the end of the pass switches on no renderer
    // that someone else had switched off.
    if (!r || !r->enabled()) continue;
    r->set_enabled(false);
    n->culledSlot = static_cast<int32_t>(kept);
    culled_[kept++] = n;
  }
  culled_.resize(kept);
}

void CullingManager::RestoreRenderers() {
  for (Node* n : culled_) {
    if (!n) continue;  // unregistered during the pass: its renderer may be gone
    // Cleared before the list is emptied; a stale slot would make a later UnregisterRenderer write
    // outside it.
    n->culledSlot = -1;
    if (engine::Renderer* r = n->renderer.Get()) r->set_enabled(true);
  }
  culled_.clear();
}

size_t CullingManager::culledCount() const {
  size_t n = 0;
  for (const Node* c : culled_) n += c ? 1 : 0;
  return n;
}

// True only between a pass and its restore, and only for renderers this manager switched off.
bool CullingManager::IsCulled(const CullingTarget* renderer) const {
  for (const Node* c : culled_)
    if (c && c->target == renderer) return true;
  return false;
}

std::vector<CullingTarget*> CullingManager::Registered() const {
  std::vector<CullingTarget*> out;
  out.reserve(count_);
  for (Node* n = first_; n; n = n->next) out.push_back(n->target);
  return out;
}

}  // namespace Kestra

// ---- planes ----

namespace {
// The flag is separate from the pointer so that a lookup that found nothing is remembered too and
// not repeated for every extraction.
engine::GeometryUtility::PlanesRoutine g_planesRoutine = nullptr;
bool g_bound = false;

void BindOnce() {
  if (!g_bound) GeometryUtilityHelper::Bind("Internal_ExtractPlanes");
}
}  // namespace

// Calling this before the first extraction chooses the routine, as BindOnce then leaves it alone;
// a later call replaces it.
void GeometryUtilityHelper::Bind(const char* routineName) {
  g_bound = true;
  g_planesRoutine = reinterpret_cast<engine::GeometryUtility::PlanesRoutine>(
      engine::GeometryUtility::FindInternalRoutine(routineName ? routineName : ""));
}

bool GeometryUtilityHelper::HasRoutine() {
  BindOnce();
  return g_planesRoutine != nullptr;
}

void GeometryUtilityHelper::ExtractPlanes(std::span<engine::Plane, 6> planes, const engine::Camera& camera) {
  // The view matrix applies first, then the projection, so the planes come out in world space.
  ExtractPlanes(planes, camera.projectionMatrix() * camera.worldToCameraMatrix());
}

void GeometryUtilityHelper::ExtractPlanes(std::span<engine::Plane, 6> planes, const engine::Matrix4x4& m) {
  BindOnce();
  if (g_planesRoutine) {
    g_planesRoutine(planes, m);
    return;
  }
  const std::vector<engine::Plane> fresh = engine::GeometryUtility::CalculateFrustumPlanes(m);
  std::copy_n(fresh.begin(), 6, planes.begin());
}

// ---- spheres ----

bool SphereBounds::Intersects(const SphereBounds& other) const {
  const engine::Vector3 d = Center - other.Center;
  const float r = Radius + other.Radius;
  // Comparing squares avoids a root, and touching counts: centres 5 apart with radii 2 and 3 give
  // 25 <= 25.
  return glm::dot(d, d) <= r * r;
}

bool SphereBounds::Intersects(const engine::Bounds& box) const {
  if (box.Contains(Center)) return true;
  const engine::Vector3 lo = box.min(), hi = box.max();
  // Sums the squared distance to the nearest point of the box; an axis within its range adds
  // nothing. For a box from 0 to 1 and a centre at (4, 5, 0.5) that is 9 + 16 + 0 = 25, so a
  // radius of 5 just touches.
  float d2 = 0;
  for (int i = 0; i < 3; ++i) {
    const float c = Center[i];
    if (c < lo[i]) {
      d2 += (c - lo[i]) * (c - lo[i]);
    } else if (c > hi[i]) {
      d2 += (c - hi[i]) * (c - hi[i]);
    }
  }
  return d2 <= Radius * Radius;
}

// ---- the camera component ----

namespace Brackmoor {

void CullingCamera::Awake() { camera = engine::Ref<engine::Camera>(GetComponent<engine::Camera>()); }

void CullingCamera::OnPreCull() {
  const engine::Camera* c = camera.Get();
  // Without a camera no pass starts, and the restore in OnPostRender then finds nothing of this
  // component's to undo.
  if (!c) return;
  GeometryUtilityHelper::ExtractPlanes(planes, *c);
  Kestra::CullingManager::Instance().CullingRenderers(planes);
}

void CullingCamera::OnPostRender() { Kestra::CullingManager::Instance().RestoreRenderers(); }

KESTRA_REGISTER_TYPE(CullingCamera, "Brackmoor.CullingCamera", "ScriptBehaviour") {}

}  // namespace Brackmoor
