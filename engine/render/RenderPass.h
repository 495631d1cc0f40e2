#pragma once
// The frame's render pass and its record. Nothing is drawn: the pass runs the camera callbacks in the
// engine's order and keeps what each camera would have drawn, for tests and for a person to read.
//
// Each frame, after the after-update hooks, for every enabled camera in ascending depth:
//   OnPreCull of the camera object's components; culling (renderer enabled, object active, layer in the
//   camera's culling mask, world bounds inside the frustum; sets isVisible); OnWillRenderObject of the
//   components on each visible renderer's object, with Camera::current() set; OnPreRender; the draws, sorted
//   as a renderer submits them (render queue; opaque near to far, queues above 2500 far to near); the image
//   effects (OnRenderImage of each component that has one, chained through intermediate images, each
//   Graphics::Blit recorded); OnPostRender. Camera::Render() runs the same steps for one camera on demand.
//
// The record reuses its buffers frame after frame, so a steady scene allocates nothing for it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/render/Renderer.h"

namespace engine {

class Camera;
class GameObject;
class Material;
class RenderTexture;
class Texture;

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

// Scene-wide values the draws read.
struct RenderSettings {
  static inline Color ambientLight{0.2f, 0.2f, 0.2f, 1};
  static inline bool fog = false;
  static inline Color fogColor{0.5f, 0.5f, 0.5f, 1};
  static inline FogMode fogMode = FogMode::ExponentialSquared;
  static inline float fogDensity = 0.01f;
  static inline float fogStartDistance = 0;
  static inline float fogEndDistance = 300;
  // Back to the values above (a new engine starts from them).
  static void Reset();
};

// The global shader values and keywords, which every draw reads where its material has none.
class ShaderGlobals {
 public:
  static void SetFloat(const std::string& name, float v);
  static void SetColor(const std::string& name, Color c);
  static void SetVector(const std::string& name, Vector4 v);
  static void SetTexture(const std::string& name, Texture* t);
  static float GetFloat(const std::string& name);
  static Color GetColor(const std::string& name);
  static Vector4 GetVector(const std::string& name);
  static void EnableKeyword(const std::string& k);
  static void DisableKeyword(const std::string& k);
  static bool IsKeywordEnabled(const std::string& k);
  static const MaterialPropertyBlock& values();
  static const std::set<std::string>& keywords();
  static void Reset();
};

class Graphics {
 public:
  // Copies source into destination (null: the screen) through the material's pass (-1: all passes); the
  // record keeps the call with the material's values at that moment, on the camera being rendered.
  static void Blit(Texture* source, RenderTexture* destination, Material* material = nullptr, int pass = -1);
};

// ---- the record ----

// A list whose elements stay allocated when it is cleared, so that refilling it reuses their buffers.
template <class T>
class ReusedList {
 public:
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const T& operator[](size_t i) const { return items_[i]; }
  T& operator[](size_t i) { return items_[i]; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + count_; }
  T& back() { return items_[count_ - 1]; }
  void clear() { count_ = 0; }
  // The next element, cleared by its own Reset().
  T& Next() {
    if (count_ == items_.size()) items_.emplace_back();
    T& t = items_[count_++];
    t.Reset();
    return t;
  }

 private:
  std::vector<T> items_;
  size_t count_ = 0;
};

// One draw: a material slot of a renderer.
struct DrawRecord {
  Ref<GameObject> object;
  std::string objectName;
  Ref<Renderer> renderer;
  std::string rendererType;  // "MeshRenderer", "SkinnedMeshRenderer", ...
  int materialIndex = 0;
  std::string mesh;  // the drawn mesh's name and counts (the slot's sub-mesh); empty and 0 without a mesh
  int vertexCount = 0;
  int indexCount = 0;
  Ref<Material> material;
  std::string materialName;
  std::string shader;
  int renderQueue = 2000;
  int sortingOrder = 0;
  float distance = 0;  // from the camera to the centre of the renderer's bounds
  std::vector<std::string> keywords;   // the material's, sorted
  std::vector<ShaderValue> properties;  // the renderer's property block, in the order they were set
  void Reset();
};

struct BlitRecord {
  Ref<Texture> source;
  std::string sourceName;
  Ref<RenderTexture> destination;  // null: the screen
  std::string destinationName;
  Ref<Material> material;
  std::string materialName;
  std::string shader;
  int pass = -1;
  std::vector<ShaderValue> parameters;  // the material's floats, colours and textures when it blitted
  void Reset();
};

struct CameraRecord {
  Ref<Camera> camera;
  std::string cameraName;
  float depth = 0;
  int cullingMask = -1;
  bool onDemand = false;  // from Camera::Render() rather than the frame's pass
  Ref<RenderTexture> target;  // null: the screen
  std::string targetName;
  int targetWidth = 0, targetHeight = 0;
  // The render settings it saw.
  Color ambientLight{0, 0, 0, 0};
  bool fog = false;
  Color fogColor{0, 0, 0, 0};
  FogMode fogMode = FogMode::ExponentialSquared;
  float fogDensity = 0, fogStartDistance = 0, fogEndDistance = 0;
  std::vector<ShaderValue> globals;
  std::vector<std::string> globalKeywords;
  // In submit order.
  ReusedList<DrawRecord> draws;
  ReusedList<BlitRecord> blits;
  void Reset();

  // The draws of a renderer (or of the renderers of an object) in this camera, in submit order.
  std::vector<const DrawRecord*> DrawsOf(const Renderer* r) const;
  std::vector<const DrawRecord*> DrawsOf(const GameObject* go) const;
  bool Drew(const Renderer* r) const;
  // The index of the renderer's first draw in submit order; -1 when it was not drawn.
  int DrawIndex(const Renderer* r) const;
};

struct FrameRecord {
  long long frame = -1;
  ReusedList<CameraRecord> cameras;
};

class RenderRecord {
 public:
  // The record of the current frame once its render pass has run (and of the last frame before that).
  static const FrameRecord& Frame();
  // The last record of that camera in the frame; null when it did not render.
  static const CameraRecord* Of(const Camera* c);
  static const CameraRecord* Of(const std::string& cameraName);
  // Whether any camera drew the renderer in the frame.
  static bool Drawn(const Renderer* r);
  // Blits made outside any camera's render in the frame.
  static const ReusedList<BlitRecord>& LooseBlits();
  // The frame as one line of JSON (no newline), for the host's --render-record file.
  static std::string ToJsonLine(const FrameRecord& f);
};

namespace render_pass {
// The frame's pass: the render-pass hook that the render module installs in each engine.
void RunFrame();
// One camera, as the frame's pass does it; onDemand marks its record as Camera::Render()'s.
void RenderCamera(Camera& camera, bool onDemand);
// Adds the render pass to the running engine's render hooks; run when an engine starts.
void Install();
}  // namespace render_pass

}  // namespace engine
