#pragma once
// Custom frustum culling: renderers that carry their own culling boxes are switched off for each culling
// camera whose frustum none of their boxes reaches, from just before that camera culls until it has rendered.
//
//   Kestra::CullingManager     the registry (a plain singleton) and the per-camera pass
//   Kestra::CullingTarget      what the manager needs of a renderer (the framework renderer implements it)
//   Brackmoor::CullingCamera   on a camera object: runs the pass from the camera's callbacks
//   GeometryUtilityHelper      frustum planes into a caller's array, through the engine's routine
//   SphereBounds               a sphere with its intersection tests
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/Singleton.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Geometry.h"
#include "engine/render/Renderer.h"

namespace engine {
class Camera;
}  // namespace engine

namespace Kestra {

// What the culling manager needs of a registered renderer. The manager keeps a copy of the boxes in its
// node, so the owner calls CullingManager::RefreshBounds after changing them while registered.
class CullingTarget {
 public:
  // The boxes in world space, or null for none.
  virtual const std::vector<engine::Bounds>* CullingBounds() const = 0;
  // The engine renderer whose enabled flag the pass switches; null when there is none.
  virtual engine::Renderer* CulledRenderer() = 0;

 protected:
  ~CullingTarget() = default;
};

class CullingManager : public Singleton<CullingManager> {
 public:
  // A registered renderer in the list. Nodes sit side by side in blocks, each with a copy of its boxes,
  // so that a pass reads the list as a stream; removal by node is constant time.
  struct Node {
    // What a pass reads, first and together.
    Node* next = nullptr;
    uint32_t boxCount = 0;
    int32_t culledSlot = -1;  // its entry in the culled list during a pass, -1 otherwise
    static constexpr uint32_t kInlineBoxes = 4;
    std::array<engine::Bounds, kInlineBoxes> inlineBoxes;
    // The rest.
    Node* prev = nullptr;  // also the link of the free nodes
    CullingTarget* target = nullptr;
    std::unique_ptr<engine::Bounds[]> moreBoxes;  // when there are more than kInlineBoxes
    // The target's engine renderer, asked for again when it reads empty.
    engine::Ref<engine::Renderer> renderer;
    const engine::Bounds* boxes() const { return boxCount <= kInlineBoxes ? inlineBoxes.data() : moreBoxes.get(); }
  };

  // Appends the renderer to the list and returns its node, which the caller keeps.
  Node* RegisterRenderer(CullingTarget* renderer);
  // Removes the node (constant time). A node that is in the current pass's culled list leaves it: its
  // renderer is not touched when the pass ends.
  void UnregisterRenderer(Node* node);
  // Copies the renderer's boxes into its node again.
  void RefreshBounds(Node* node);

  // One pass: switches off the engine renderer of every registered renderer whose boxes all lie outside the
  // planes, and lists it as culled. A renderer already switched off by someone else is left alone.
  void CullingRenderers(std::span<const engine::Plane> planes);
  // Ends the pass: switches the culled renderers on again, in list order, and clears the list. A renderer
  // whose engine renderer was destroyed meanwhile is dropped without being touched.
  void RestoreRenderers();

  size_t registeredCount() const { return count_; }
  // The renderers switched off by the pass in progress (empty between passes).
  size_t culledCount() const;
  bool IsCulled(const CullingTarget* renderer) const;
  // The registered renderers in list order (for tests and tools).
  std::vector<CullingTarget*> Registered() const;

 private:
  friend class Singleton<CullingManager>;
  CullingManager() = default;
  Node* NewNode();
  Node* first_ = nullptr;
  Node* last_ = nullptr;
  size_t count_ = 0;
  Node* free_ = nullptr;
  std::vector<std::unique_ptr<Node[]>> blocks_;
  std::vector<Node*> culled_;  // the entry of a node unregistered during the pass is null
};

}  // namespace Kestra

namespace Brackmoor {

// On a camera object: culls the registered renderers with this camera's planes before it culls the scene,
// and switches them on again once it has rendered.
class CullingCamera : public engine::ScriptBehaviour {
 public:
  engine::Ref<engine::Camera> camera;
  std::array<engine::Plane, 6> planes{};

  void Awake() override;
  void OnPreCull() override;
  void OnPostRender() override;
};

}  // namespace Brackmoor

// Frustum planes written into a caller's array through the engine's non-public routine, bound once; without
// that routine, through the engine's allocating public one.
class GeometryUtilityHelper {
 public:
  // From the camera's projection matrix times its world-to-camera matrix.
  static void ExtractPlanes(std::span<engine::Plane, 6> planes, const engine::Camera& camera);
  static void ExtractPlanes(std::span<engine::Plane, 6> planes, const engine::Matrix4x4& worldToProjection);
  // Whether the engine routine was found (it is bound on first use).
  static bool HasRoutine();
  // Binds the routine of that name instead (null when the engine has none): for the fallback's tests.
  static void Bind(const char* routineName);
};

struct SphereBounds {
  engine::Vector3 Center{0, 0, 0};
  float Radius = 0;
  SphereBounds() = default;
  SphereBounds(engine::Vector3 center, float radius) : Center(center), Radius(radius) {}
  // Touching counts: the distance between the centres equal to the sum of the radii intersects.
  bool Intersects(const SphereBounds& other) const;
  bool Intersects(const engine::Bounds& box) const;
};
