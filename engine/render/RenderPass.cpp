/*
 * Renders each frame's cameras into a record of what was drawn, as data that can be queried or
 * written out as JSON. Install hooks RunFrame into the engine; RunFrame hands each live camera to
 * RenderCamera, which runs the script callbacks, culls, sorts and records the draws, then runs the
 * image effects. Graphics::Blit adds to the camera being rendered, or to a separate list when
 * there is none. All of it shares one PassState, and BeginFrame must run before anything is added,
 * since it drops the previous frame's entries.
 */
#include "engine/render/RenderPass.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// One entry for each material slot of a visible renderer. The values that decide the order are
// copied in, so sorting compares plain numbers without going back to the renderer.
struct DrawKey {
  Renderer* renderer;
  int slot;
  int queue;
  int sortingOrder;
  float distance;
  uint32_t seq;
};

// Everything the pass keeps between frames. The scratch lists are used as stacks (a callback may render
// another camera on demand), each user taking the entries above the size it found and dropping them after.
struct PassState {
  FrameRecord frame;
  // Blits made while no camera is rendering, for example from a script's update.
  ReusedList<BlitRecord> looseBlits;
  // The camera record being filled, by index (a nested render may move the records); -1 outside a render.
  long current = -1;
  // The pointer holds only until the camera list grows, so fetch it again after any callback
  // instead of keeping it.
  CameraRecord* Current() { return current >= 0 ? &frame.cameras[static_cast<size_t>(current)] : nullptr; }
  std::vector<Camera*> cameras;
  std::vector<Ref<Camera>> cameraRefs;
  std::vector<Ref<ScriptBehaviour>> callees;
  std::vector<Ref<Renderer>> visible;
  std::vector<DrawKey> keys;
  // The images an effect chain passes between its effects, two of each size.
  std::vector<std::unique_ptr<RenderTexture>> images;
};

PassState& State() {
  static PassState* state = new PassState();  // outlives the objects freed at exit
  return *state;
}

// Allocated on first use and never deleted, like the pass state, so code that runs during exit can
// still reach it.
MaterialPropertyBlock& Globals() {
  static MaterialPropertyBlock* globals = new MaterialPropertyBlock();
  return *globals;
}

// A set keeps each keyword once and in sorted order, so the recorded list does not depend on the
// order in which keywords were enabled.
std::set<std::string>& GlobalKeywords() {
  static std::set<std::string>* keywords = new std::set<std::string>();
  return *keywords;
}

// Opens the record of the current frame, dropping the last frame's: the frame's pass and any Camera::Render()
// of the frame add to it.
void BeginFrame() {
  PassState& s = State();
  // Whoever comes first in a frame opens the record and later calls return here. If a script blits
  // in frame 7 before the pass, the record opens then, and the pass of frame 7 adds to it without
  // losing the blit.
  if (s.frame.frame == Time::s.frameCount) return;
  s.frame.frame = Time::s.frameCount;
  s.frame.cameras.clear();
  s.looseBlits.clear();
  // Cleared once per frame and not per camera, so a renderer counts as visible if at least one
  // camera of the frame saw it.
  for (Renderer* r : Renderer::all()) r->set_isVisible(false);
}

// Calls fn on each enabled behaviour of go whose type has the callback bit, over a snapshot, so that a
// callback may add, remove or destroy components.
template <class Fn>
void CallOn(GameObject* go, uint32_t bit, Fn fn) {
  if (!go) return;
  auto& callees = State().callees;
  // Entries below base belong to callers further up. If an outer call holds 3 entries, a nested
  // one starts at 3 and cuts the list back to 3 when it is done.
  const size_t base = callees.size();
  // The callback bit is what justifies the cast: a component whose mask has it is taken to be a
  // ScriptBehaviour.
  for (const auto& c : go->components())
    if (c->callbackMask() & bit) callees.emplace_back(static_cast<ScriptBehaviour*>(c.get()));
  // Walks by index because a nested call may grow the vector and move its storage, which would
  // break an iterator.
  for (size_t i = base; i < callees.size(); ++i) {
    ScriptBehaviour* b = callees[i].Get();
    // Tested right before each call, since an earlier callback in this loop may have destroyed or
    // disabled this behaviour.
    if (b && b->isActiveAndEnabled()) Engine::Get().Guard([&] { fn(*b); });
  }
  callees.resize(base);
}

// Writes floats, then colors, then textures over the entries already in the list, adding entries
// only when it runs out and trimming the rest at the end.
void CopyMaterialValues(const Material& m, std::vector<ShaderValue>& out) {
  size_t n = 0;
  // The texture is cleared because a reused entry may have held one. The returned reference is
  // good only until the next call, which may grow the list.
  auto next = [&]() -> ShaderValue& {
    if (n == out.size()) out.emplace_back();
    ShaderValue& v = out[n++];
    v.texture = nullptr;
    return v;
  };
  for (const auto& [name, f] : m.floats()) {
    ShaderValue& v = next();
    v.name = name, v.kind = ShaderValue::Kind::Float, v.value = Vector4(f, 0, 0, 0);
  }
  for (const auto& [name, c] : m.colors()) {
    ShaderValue& v = next();
    v.name = name, v.kind = ShaderValue::Kind::Color, v.value = Vector4(c.r, c.g, c.b, c.a);
  }
  for (const auto& [name, t] : m.textures()) {
    ShaderValue& v = next();
    v.name = name, v.kind = ShaderValue::Kind::Texture, v.value = Vector4(0), v.texture = t;
  }
  // Drops leftovers: with 5 old entries and 3 new values, the last 2 go.
  out.resize(n);
}

// The i-th (0 or 1) effect image of a size, made on first use and kept.
RenderTexture* EffectImage(int width, int height, int which) {
  auto& images = State().images;
  int seen = 0;
  for (auto& img : images) {
    // The counter moves only on a size match, because && stops early. With images of 800x600,
    // 400x300 and 800x600, asking for the second 800x600 passes the first, ignores the middle one
    // and returns the last.
    if (img->width() == width && img->height() == height && seen++ == which) return img.get();
  }
  auto img = std::make_unique<RenderTexture>(width, height, 24);
  img->set_name("ImageEffect " + std::to_string(which) + " " + std::to_string(width) + "x" + std::to_string(height));
  // The list owns the images through unique_ptr, so pointers handed out earlier stay good when it
  // grows.
  images.push_back(std::move(img));
  return images.back().get();
}

// Copies the values, so what a script changes after this camera does not alter its record.
void RecordSettings(CameraRecord& rec) {
  rec.ambientLight = RenderSettings::ambientLight;
  rec.fog = RenderSettings::fog;
  rec.fogColor = RenderSettings::fogColor;
  rec.fogMode = RenderSettings::fogMode;
  rec.fogDensity = RenderSettings::fogDensity;
  rec.fogStartDistance = RenderSettings::fogStartDistance;
  rec.fogEndDistance = RenderSettings::fogEndDistance;
  rec.globals.assign(Globals().values().begin(), Globals().values().end());
  rec.globalKeywords.assign(GlobalKeywords().begin(), GlobalKeywords().end());
}

// Adds handles to the end of the shared visible list; the caller noted the size beforehand and
// cuts it back. Handles are used because the callbacks that follow may destroy a renderer.
void Cull(Camera& camera) {
  PassState& s = State();
  const std::array<Plane, 6> planes = camera.FrustumPlanes();
  // Unsigned, so the bit test below also works for layer 31. A mask of -1 has all 32 bits set and
  // lets every layer through.
  const uint32_t mask = static_cast<uint32_t>(camera.cullingMask);
  for (Renderer* r : Renderer::all()) {
    if (!r->enabled() || !r->IsAlive()) continue;
    GameObject* go = r->gameObject();
    if (!go || !go->activeInHierarchy()) continue;
    // Layer 8 tests bit 256. The & 31 keeps the shift within the 32 bits, as a larger shift would
    // be undefined.
    if (!(mask & (1u << (go->layer() & 31)))) continue;
    if (!GeometryUtility::TestPlanesAABB(planes, r->bounds())) continue;
    r->set_isVisible(true);
    s.visible.emplace_back(r);
  }
}

void RecordDraws(Camera& camera, CameraRecord& rec, size_t base) {
  PassState& s = State();
  const Vector3 eye = camera.transform() ? camera.transform()->position() : Vector3(0);
  const size_t keyBase = s.keys.size();
  uint32_t seq = 0;
  for (size_t i = base; i < s.visible.size(); ++i) {
    Renderer* r = s.visible[i].Get();
    // Checked again after culling, because OnWillRenderObject has run in between and may have
    // destroyed or disabled the renderer.
    if (!r || !r->enabled()) continue;
    const float distance = glm::length(r->bounds().center - eye);
    // A renderer without materials still gets one slot, recorded with no material and queue 2000.
    const int slots = std::max<int>(1, static_cast<int>(r->sharedMaterials.size()));
    for (int slot = 0; slot < slots; ++slot) {
      const Material* m = slot < static_cast<int>(r->sharedMaterials.size()) ? r->sharedMaterials[slot].Get() : nullptr;
      s.keys.push_back({r, slot, m ? m->effectiveRenderQueue() : 2000, r->sortingOrder, distance, seq++});
    }
  }
  // Sorts only this camera's keys; those below keyBase belong to an outer render.
  std::sort(s.keys.begin() + static_cast<std::ptrdiff_t>(keyBase), s.keys.end(), [](const DrawKey& a, const DrawKey& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    // Up to queue 2500 nearer draws come first and sortingOrder is ignored: at queue 2000,
    // distance 3 goes before 10. Above it sortingOrder decides first and then the farther draw
    // wins: at queue 3000 with equal orders, 10 goes before 3.
    if (a.queue > 2500) {
      if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
      if (a.distance != b.distance) return a.distance > b.distance;
    } else if (a.distance != b.distance) {
      return a.distance < b.distance;
    }
    // std::sort does not keep equal elements in order, so the running number settles ties and
    // makes the result repeatable.
    return a.seq < b.seq;
  });
  for (size_t k = keyBase; k < s.keys.size(); ++k) {
    // Holding a reference into the list works because no callback runs in this loop, so nothing
    // can grow it.
    const DrawKey& key = s.keys[k];
    Renderer* r = key.renderer;
    DrawRecord& d = rec.draws.Next();
    d.object = Ref<GameObject>(r->gameObject());
    d.objectName = r->gameObject()->name();
    d.renderer = Ref<Renderer>(r);
    d.rendererType = r->TypeName();
    d.materialIndex = key.slot;
    if (const Mesh* mesh = r->drawnMesh()) {
      d.mesh = mesh->name();
      d.vertexCount = mesh->vertexCount();
      // A slot beyond the last submesh counts the last one again: with 2 submeshes, slot 2 reads
      // submesh 1.
      d.indexCount = mesh->GetIndexCount(std::min(key.slot, mesh->subMeshCount() - 1));
    }
    Material* m = key.slot < static_cast<int>(r->sharedMaterials.size()) ? r->sharedMaterials[key.slot].Get() : nullptr;
    d.material = Ref<Material>(m);
    if (m) {
      d.materialName = m->name();
      if (const Shader* sh = m->shader.Get()) d.shader = sh->name();
      d.keywords.assign(m->keywordSet().begin(), m->keywordSet().end());
    }
    d.renderQueue = key.queue;
    d.sortingOrder = key.sortingOrder;
    d.distance = key.distance;
    // The renderer's own overrides are kept apart from the material's keywords and names, as
    // copies taken at draw time.
    d.properties.assign(r->propertyBlock().values().begin(), r->propertyBlock().values().end());
  }
  s.keys.resize(keyBase);
}

// Runs the OnRenderImage callbacks as a chain in component order, each reading the image the one
// before it was given to write.
void ApplyImageEffects(Camera& camera) {
  PassState& s = State();
  GameObject* go = camera.gameObject();
  const size_t base = s.callees.size();
  for (const auto& c : go->components())
    if (c->callbackMask() & kCallOnRenderImage) s.callees.emplace_back(static_cast<ScriptBehaviour*>(c.get()));
  // Only the effects that are on take part in the chain.
  size_t n = base;
  // Packs the enabled effects to the front. n never passes i, so no entry is overwritten before it
  // is read. The count must be known before the chain starts, because the last effect writes to
  // the camera's target.
  for (size_t i = base; i < s.callees.size(); ++i)
    if (ScriptBehaviour* b = s.callees[i].Get(); b && b->isActiveAndEnabled()) s.callees[n++] = s.callees[i];
  s.callees.resize(n);
  const size_t count = n - base;
  if (count > 0) {
    const Rect px = camera.pixelRect();
    // Keeps the images at least one pixel wide and high when the camera's rectangle rounds down to
    // nothing.
    const int w = std::max(1, static_cast<int>(px.width)), h = std::max(1, static_cast<int>(px.height));
    RenderTexture* target = camera.targetTexture.Get();
    for (size_t i = 0; i < count; ++i) {
      ScriptBehaviour* b = s.callees[base + i].Get();
      if (!b) continue;
      RenderTexture* src = EffectImage(w, h, static_cast<int>(i % 2));
      // With three effects the images alternate: 0 to 1, 1 to 0, then 0 to the target. A null
      // target stands for the screen.
      RenderTexture* dst = i + 1 == count ? target : EffectImage(w, h, static_cast<int>((i + 1) % 2));
      Engine::Get().Guard([&] { b->OnRenderImage(src, dst); });
    }
  }
  s.callees.resize(base);
}

}  // namespace

// ---- settings and globals ----

void RenderSettings::Reset() {
  // The settings are static and outlive an engine, so Install calls this to keep one engine's
  // values from reaching the next.
  ambientLight = {0.2f, 0.2f, 0.2f, 1};
  fog = false;
  fogColor = {0.5f, 0.5f, 0.5f, 1};
  fogMode = FogMode::ExponentialSquared;
  fogDensity = 0.01f;
  fogStartDistance = 0;
  fogEndDistance = 300;
}

// These all work on one block shared by every camera. RecordSettings copies it per camera, so a
// value set in one camera's OnPreRender is in that camera's record and stays for the cameras after
// it.
void ShaderGlobals::SetFloat(const std::string& name, float v) { Globals().SetFloat(name, v); }
void ShaderGlobals::SetColor(const std::string& name, Color c) { Globals().SetColor(name, c); }
void ShaderGlobals::SetVector(const std::string& name, Vector4 v) { Globals().SetVector(name, v); }
void ShaderGlobals::SetTexture(const std::string& name, Texture* t) { Globals().SetTexture(name, t); }
float ShaderGlobals::GetFloat(const std::string& name) { return Globals().GetFloat(name); }
Color ShaderGlobals::GetColor(const std::string& name) { return Globals().GetColor(name); }
Vector4 ShaderGlobals::GetVector(const std::string& name) { return Globals().GetVector(name); }
// Enabling is not counted: after two enables, a single disable turns the keyword off.
void ShaderGlobals::EnableKeyword(const std::string& k) { GlobalKeywords().insert(k); }
void ShaderGlobals::DisableKeyword(const std::string& k) { GlobalKeywords().erase(k); }
bool ShaderGlobals::IsKeywordEnabled(const std::string& k) { return GlobalKeywords().count(k) > 0; }
// A live reference, not a copy: later changes to the globals show through it.
const MaterialPropertyBlock& ShaderGlobals::values() { return Globals(); }
const std::set<std::string>& ShaderGlobals::keywords() { return GlobalKeywords(); }
void ShaderGlobals::Reset() {
  Globals().Clear();
  GlobalKeywords().clear();
}

void Graphics::Blit(Texture* source, RenderTexture* destination, Material* material, int pass) {
  PassState& s = State();
  // A blit can be the first thing recorded in a frame. Without this, it would join the old record
  // and be wiped when the pass opens the new one.
  BeginFrame();
  // Goes to the innermost camera being rendered, so a blit made in an effect lands in that
  // camera's list.
  BlitRecord& b = s.current >= 0 ? s.Current()->blits.Next() : s.looseBlits.Next();
  b.source = Ref<Texture>(source);
  // Names are copied next to the handles, so the record still reads properly after the texture is
  // gone.
  if (source) b.sourceName = source->name();
  b.destination = Ref<RenderTexture>(destination);
  if (destination) b.destinationName = destination->name();
  b.material = Ref<Material>(material);
  b.pass = pass;
  if (material) {
    b.materialName = material->name();
    if (const Shader* sh = material->shader.Get()) b.shader = sh->name();
    // Takes the material's values as they are now; scripts often change one material between two
    // blits.
    CopyMaterialValues(*material, b.parameters);
  }
}

// ---- the record ----

void DrawRecord::Reset() {
  // RecordDraws fills the mesh, material and shader fields only when there is something to put in
  // them, so a field added to the record needs its default here too, or an earlier draw's value
  // could show.
  object = nullptr;
  objectName.clear();
  renderer = nullptr;
  rendererType.clear();
  materialIndex = 0;
  mesh.clear();
  vertexCount = indexCount = 0;
  material = nullptr;
  materialName.clear();
  shader.clear();
  // The same queue that RecordDraws gives a slot without a material.
  renderQueue = 2000;
  sortingOrder = 0;
  distance = 0;
  keywords.clear();
  properties.clear();
}

void BlitRecord::Reset() {
  source = nullptr;
  sourceName.clear();
  destination = nullptr;
  destinationName.clear();
  material = nullptr;
  materialName.clear();
  shader.clear();
  pass = -1;
  parameters.clear();
}

// Empties the lists of draws and blits along with the plain fields. The mask goes back to -1,
// which means all layers.
void CameraRecord::Reset() {
  camera = nullptr;
  cameraName.clear();
  depth = 0;
  cullingMask = -1;
  onDemand = false;
  target = nullptr;
  targetName.clear();
  targetWidth = targetHeight = 0;
  ambientLight = fogColor = Color(0, 0, 0, 0);
  fog = false;
  fogMode = FogMode::ExponentialSquared;
  fogDensity = fogStartDistance = fogEndDistance = 0;
  globals.clear();
  globalKeywords.clear();
  draws.clear();
  blits.clear();
}

// A renderer with three material slots can have three entries here, in draw order. The pointers
// lead into this record, so they must not be kept once its draws change.
std::vector<const DrawRecord*> CameraRecord::DrawsOf(const Renderer* r) const {
  std::vector<const DrawRecord*> out;
  for (const DrawRecord& d : draws)
    if (d.renderer.Raw() == r) out.push_back(&d);
  return out;
}

std::vector<const DrawRecord*> CameraRecord::DrawsOf(const GameObject* go) const {
  std::vector<const DrawRecord*> out;
  for (const DrawRecord& d : draws)
    if (d.object.Raw() == go) out.push_back(&d);
  return out;
}

// Gives the position of the renderer's first draw, so comparing two results tells which was drawn
// earlier. The result is -1 if it was not drawn.
int CameraRecord::DrawIndex(const Renderer* r) const {
  for (size_t i = 0; i < draws.size(); ++i)
    if (draws[i].renderer.Raw() == r) return static_cast<int>(i);
  return -1;
}

bool CameraRecord::Drew(const Renderer* r) const { return DrawIndex(r) >= 0; }

// Refers to the live record, which is emptied when the next frame opens; copy what must last
// longer.
const FrameRecord& RenderRecord::Frame() { return State().frame; }

// The last match wins: if a camera was rendered on demand and then by the frame's pass, this
// returns the pass's record. Null means it did not render this frame.
const CameraRecord* RenderRecord::Of(const Camera* c) {
  const CameraRecord* found = nullptr;
  for (const CameraRecord& rec : State().frame.cameras)
    if (rec.camera.Raw() == c) found = &rec;
  return found;
}

// Matches the object's name as it was when the camera rendered, and the last match wins here too.
const CameraRecord* RenderRecord::Of(const std::string& cameraName) {
  const CameraRecord* found = nullptr;
  for (const CameraRecord& rec : State().frame.cameras)
    if (rec.cameraName == cameraName) found = &rec;
  return found;
}

// Stricter than isVisible: a renderer that passes culling but is switched off in
// OnWillRenderObject is visible yet has no draw.
bool RenderRecord::Drawn(const Renderer* r) {
  for (const CameraRecord& rec : State().frame.cameras)
    if (rec.Drew(r)) return true;
  return false;
}

const ReusedList<BlitRecord>& RenderRecord::LooseBlits() { return State().looseBlits; }

namespace {
nlohmann::json ValuesJson(const std::vector<ShaderValue>& values) {
  // Starts as an object so that an empty list is written as {} and not as null. If a name occurs
  // twice, the later value replaces the earlier.
  nlohmann::json out = nlohmann::json::object();
  for (const ShaderValue& v : values) {
    switch (v.kind) {
      case ShaderValue::Kind::Float: out[v.name] = v.value.x; break;
      // A texture that no longer exists is written as an empty string.
      case ShaderValue::Kind::Texture: out[v.name] = v.texture.Get() ? v.texture.Get()->name() : std::string(); break;
      // The remaining kinds are written as an array of four numbers, so a color and a vector look
      // alike in the output.
      default: out[v.name] = {v.value.x, v.value.y, v.value.z, v.value.w}; break;
    }
  }
  return out;
}

nlohmann::json BlitJson(const BlitRecord& b) {
  return {{"source", b.sourceName},     {"destination", b.destination.Raw() ? b.destinationName : "screen"},
          {"material", b.materialName}, {"shader", b.shader},
          {"pass", b.pass},             {"parameters", ValuesJson(b.parameters)}};
}
}  // namespace

std::string RenderRecord::ToJsonLine(const FrameRecord& f) {
  nlohmann::json cams = nlohmann::json::array();
  for (const CameraRecord& c : f.cameras) {
    nlohmann::json draws = nlohmann::json::array();
    for (const DrawRecord& d : c.draws) {
      draws.push_back({{"object", d.objectName},
                       {"renderer", d.rendererType},
                       {"slot", d.materialIndex},
                       {"mesh", d.mesh},
                       {"vertices", d.vertexCount},
                       {"indices", d.indexCount},
                       {"material", d.materialName},
                       {"shader", d.shader},
                       {"queue", d.renderQueue},
                       {"keywords", d.keywords},
                       {"properties", ValuesJson(d.properties)}});
    }
    nlohmann::json blits = nlohmann::json::array();
    for (const BlitRecord& b : c.blits) blits.push_back(BlitJson(b));
    nlohmann::json settings = {{"ambient", {c.ambientLight.r, c.ambientLight.g, c.ambientLight.b, c.ambientLight.a}},
                               {"fog", c.fog},
                               {"fogColor", {c.fogColor.r, c.fogColor.g, c.fogColor.b, c.fogColor.a}},
                               {"fogMode", static_cast<int>(c.fogMode)},
                               {"fogDensity", c.fogDensity},
                               {"fogStart", c.fogStartDistance},
                               {"fogEnd", c.fogEndDistance},
                               {"globals", ValuesJson(c.globals)},
                               {"keywords", c.globalKeywords}};
    cams.push_back({{"camera", c.cameraName},
                    {"depth", c.depth},
                    {"onDemand", c.onDemand},
                    {"target", c.target.Raw() ? c.targetName : "screen"},
                    {"size", {c.targetWidth, c.targetHeight}},
                    {"settings", std::move(settings)},
                    {"draws", std::move(draws)},
                    {"blits", std::move(blits)}});
  }
  nlohmann::json line = {{"frame", f.frame}, {"cameras", std::move(cams)}};
  // Loose blits are stored outside the frame record, so they can be added only when the live frame
  // is passed in. A copy of a frame gets no such key.
  if (&f == &State().frame && !State().looseBlits.empty()) {
    nlohmann::json loose = nlohmann::json::array();
    for (const BlitRecord& b : State().looseBlits) loose.push_back(BlitJson(b));
    line["blits"] = std::move(loose);
  }
  // An indent of -1 keeps everything on one line. The replace handler swaps invalid UTF-8, which
  // object names may contain, for a replacement character where the default would throw.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// ---- the pass ----

namespace render_pass {

void RenderCamera(Camera& camera, bool onDemand) {
  PassState& s = State();
  BeginFrame();
  GameObject* go = camera.gameObject();
  if (!go) return;
  // The handle turns false if a callback destroys the camera, and each later step tests it before
  // touching the camera again.
  Ref<Camera> keep(&camera);
  // This reference is used only up to the first callback; after that the record is reached through
  // s.Current().
  CameraRecord& rec = s.frame.cameras.Next();
  // The record is found again by index: a nested render may grow the list.
  const size_t recIndex = s.frame.cameras.size() - 1;
  rec.camera = keep;
  rec.cameraName = go->name();
  rec.depth = camera.depth;
  rec.cullingMask = camera.cullingMask;
  rec.onDemand = onDemand;
  if (RenderTexture* t = camera.targetTexture.Get()) {
    rec.target = Ref<RenderTexture>(t);
    rec.targetName = t->name();
    rec.targetWidth = t->width();
    rec.targetHeight = t->height();
  } else {
    rec.targetWidth = Screen::width();
    rec.targetHeight = Screen::height();
  }
  // Saved so that nested renders unwind. If camera A has record 0 and a callback renders B as
  // record 1, the current index goes from 0 to 1 and back to 0.
  Camera* previous = Camera::current();
  const long previousRecord = s.current;
  Camera::set_current(&camera);
  s.current = static_cast<long>(recIndex);

  // Runs before culling, so a script can still move the camera or change its mask for this render.
  CallOn(go, kCallOnPreCull, [](ScriptBehaviour& b) { b.OnPreCull(); });
  // Taken after the callback and before culling, so the entries from here on are this camera's
  // own.
  const size_t base = s.visible.size();
  if (keep) Cull(camera);
  for (size_t i = base; i < s.visible.size() && keep; ++i) {
    Renderer* r = s.visible[i].Get();
    if (!r) continue;
    Camera::set_current(&camera);
    CallOn(r->gameObject(), kCallOnWillRenderObject, [](ScriptBehaviour& b) { b.OnWillRenderObject(); });
  }
  if (keep) CallOn(go, kCallOnPreRender, [](ScriptBehaviour& b) { b.OnPreRender(); });
  if (keep) {
    // Comes after OnPreRender, so settings and globals changed there are part of this camera's
    // record.
    RecordSettings(*s.Current());
    RecordDraws(camera, *s.Current(), base);
  }
  s.visible.resize(base);
  if (keep) ApplyImageEffects(camera);
  if (keep) CallOn(go, kCallOnPostRender, [](ScriptBehaviour& b) { b.OnPostRender(); });
  // Restored even when the camera was destroyed on the way, so an outer render goes on with its
  // own camera and record.
  Camera::set_current(previous);
  s.current = previousRecord;
}

void RunFrame() {
  PassState& s = State();
  BeginFrame();
  // A snapshot: a camera created by a callback during this loop waits until the next frame.
  Camera::GetAllCameras(s.cameras);
  // Held by handle: a callback may destroy a camera that has not rendered yet, or switch it off.
  s.cameraRefs.assign(s.cameras.begin(), s.cameras.end());
  for (const Ref<Camera>& ref : s.cameraRefs) {
    Camera* c = ref.Get();
    // Asked just before rendering, because an earlier camera's callbacks may have destroyed this
    // one or switched it off.
    if (c && Camera::IsLive(c)) RenderCamera(*c, false);
  }
  s.cameraRefs.clear();
}

void Install() {
  PassState& s = State();
  // Run once for each engine that starts (RuntimeInitializeOnLoad), so a new engine starts a new record.
  Engine* e = Engine::Current();
  if (!e) return;
  // The state outlives engines, so the number is set to one that no longer matches. Otherwise a
  // new engine that reaches the old frame number would add to the old record.
  s.frame.frame = -1;
  s.frame.cameras.clear();
  s.looseBlits.clear();
  s.current = -1;
  RenderSettings::Reset();
  ShaderGlobals::Reset();
  e->AddRenderHook(&RunFrame);
}

}  // namespace render_pass

}  // namespace engine
