/*
 * Changes looks by writing to particle systems, sprites, materials and textures from component
 * callbacks. ScrollUv and FixedUv get their material through OwnMaterialAt, the first once in
 * Awake, the second at each Refresh; UvAnimator takes its renderer's material in Start.
 * SpriteAnimTool, ScrollUv and UvAnimator hold their target in an engine::Ref and test it on each
 * update, so a missing target makes the update do nothing. The registrations at the end tie the
 * settings to their names; running state such as timer, cur_idx and _uvPos is left out of them.
 */
#include "render/SmallEffects.h"

#include <cmath>
#include <limits>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/RecordFields.h"
#include "engine/core/Serialization.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/fx/ParticleSystem.h"

namespace Kestra {

// `who` only labels the log line, so a caller passes its component name. Callers must handle null,
// which covers both a missing renderer and a bad index.
engine::Material* OwnMaterialAt(engine::Renderer* renderer, int index, const char* who) {
  if (!renderer) return nullptr;
  // Slot 0 goes straight to the renderer's material() and skips the range check, so it logs
  // nothing here.
  if (index == 0) return renderer->material();
  // The count comes from sharedMaterials, so a bad index is turned away before materials() is
  // called. With 2 materials, index 1 passes while 2 and -1 are logged. The sign test comes first
  // because the cast to size_t below would turn -1 into a huge index.
  if (index < 0 || index >= static_cast<int>(renderer->sharedMaterials.size())) {
    engine::Debug::LogError(std::string(who) + ": material index " + std::to_string(index) + " is outside the " +
                            std::to_string(renderer->sharedMaterials.size()) + " materials of the renderer on " +
                            renderer->gameObject()->name());
    return nullptr;
  }
  return renderer->materials()[static_cast<size_t>(index)];
}

}  // namespace Kestra

namespace Velk {

void ParticleSystemStopControl::Update() {
  auto* ps = GetComponent<engine::ParticleSystem>();
  // Testing isPaused first calls Pause only after something has set the system going again, not on
  // each frame.
  if (ps && !ps->isPaused()) ps->Pause(true);
}

void SpriteAnimTool::SetSpriteNameAndNum(const std::string& name, int picnum) {
  anim_name = name;
  pic_num = picnum;
}

void SpriteAnimTool::Start() { sp = engine::Ref<uikit::UISprite>(GetComponent<uikit::UISprite>()); }

void SpriteAnimTool::Update() {
  uikit::UISprite* sprite = sp.Get();
  // A run without isLoop ends with cur_idx at pic_num + 1, so this test also stops further
  // pictures and a second Destroy in later updates.
  if (!sprite || (cur_idx > pic_num && !isLoop)) return;
  timer += engine::Time::deltaTime();
  // The timer starts at 0 and must fill first, so picture 1 appears only after one time_span;
  // until then the sprite keeps what it had.
  if (timer < time_span) return;
  timer = 0;  // a long frame still moves on one picture
  // The number is appended without padding: anim_name "fire_" with cur_idx 3 gives "fire_3".
  // MakePixelPerfect has to follow, since it sizes the sprite to the picture just named.
  sprite->spriteName = anim_name + std::to_string(cur_idx);
  sprite->MakePixelPerfect();
  ++cur_idx;
  // cur_idx has already moved on: with pic_num 3, showing picture 3 leaves it at 4, which either
  // wraps to 1 or ends the run.
  if (cur_idx > pic_num) {
    if (isLoop) {
      cur_idx = 1;
    } else {
      engine::Object::Destroy(gameObject());
    }
  }
}

void SpriteAnimToolFunction::SetSpriteNameAndNum(SpriteAnimTool* fa, const std::string& name, int pic_num) {
  if (fa) fa->SetSpriteNameAndNum(name, pic_num);
}

}  // namespace Velk

namespace DorvFramework {

void ParticleSystemShapeMesh::Start() {
  auto* ps = GetComponent<engine::ParticleSystem>();
  if (!ps) return;
  // Raising the count by one lets -1 mean no climb: -1 becomes 0 and the loop below does not run,
  // 0 becomes 1 and it takes one parent.
  ++meshLayer;
  engine::Transform* t = ps->transform();
  // The climb stops at a null parent, so a meshLayer deeper than the hierarchy leaves the shape
  // unchanged.
  for (int i = 0; i < meshLayer && t; ++i) t = t->parent();
  if (!t) return;
  engine::Renderer* r = t->gameObject()->GetComponent<engine::Renderer>();
  // A null renderer fails both casts, as does a renderer of another kind, and the shape then keeps
  // its settings.
  if (auto* skinned = dynamic_cast<engine::SkinnedMeshRenderer*>(r)) {
    ps->shape.mesh = skinned->sharedMesh;
    ps->shape.skinnedMeshRenderer = engine::Ref<engine::SkinnedMeshRenderer>(skinned);
  } else if (auto* mesh = dynamic_cast<engine::MeshRenderer*>(r)) {
    // The mesh a mesh renderer draws is its mesh filter's.
    ps->shape.mesh = engine::Ref<engine::Mesh>(mesh->drawnMesh());
    ps->shape.meshRenderer = engine::Ref<engine::MeshRenderer>(mesh);
  }
}

}  // namespace DorvFramework

namespace {

// x - floor(x) on both axes, so an offset that scrolls either way stays within 0..1.
engine::Vector2 Wrapped(engine::Vector2 v) { return {v.x - std::floor(v.x), v.y - std::floor(v.y)}; }

// A whole number of frames from a float, 0 for what no integer holds (a NaN, an infinity, a huge time).
long long Whole(double v) {
  // The bound lies just under 2^53, where a double still holds every whole number, and well inside
  // long long, so the cast below is defined.
  if (!std::isfinite(v) || std::fabs(v) >= 9e15) return 0;
  return static_cast<long long>(std::trunc(v));
}

}  // namespace

void ScrollUv::Awake() {
  // Sized once, in step with _uvScrolls. Entries added to the list later have no position, and
  // Update's second bound passes over them.
  _uvPos.assign(_uvScrolls.size(), engine::Vector2(0, 0));
  _dstMat = engine::Ref<engine::Material>(
      Kestra::OwnMaterialAt(GetComponent<engine::Renderer>(), materialIndex, "ScrollUv"));
}

void ScrollUv::Update() {
  engine::Material* m = _dstMat.Get();
  if (!m) return;
  const float dt = engine::Time::deltaTime();
  for (size_t i = 0; i < _uvScrolls.size() && i < _uvPos.size(); ++i) {
    // The step is scaled by the frame time, so speed does not depend on frame rate. From 0.75, a
    // scroll of 2 over 0.25 s reaches 1.25 and wraps to 0.25; from 0.25, a scroll of -2 reaches
    // -0.25 and wraps to 0.75.
    _uvPos[i] = Wrapped(_uvPos[i] + _uvScrolls[i].uvOffset * dt);
    m->SetTextureOffset(_uvScrolls[i].texName, _uvPos[i]);
  }
}

void FixedUv::Refresh() {
  engine::Material* m = Kestra::OwnMaterialAt(GetComponent<engine::Renderer>(), materialIndex, "FixedUv");
  if (!m) return;
  // Default values are skipped rather than written, so setting uvOffset back to zero and
  // refreshing keeps the offset applied before. The tiling below follows the same rule.
  if (uvOffset != engine::Vector2(0, 0)) m->SetTextureOffset(texName, uvOffset);
  if (uvTiling != engine::Vector2(1, 1)) m->SetTextureScale(texName, uvTiling);
}

void WrapModeSettting::OnEnable() {
  // Writes to the texture itself, not to a material, so everything that draws with this texture
  // gets the mode.
  if (engine::Texture* t = targetTex.Get())
    t->wrapMode = repeat ? engine::TextureWrapMode::Repeat : engine::TextureWrapMode::Clamp;
}

void UvAnimator::Start() {
  engine::Renderer* r = GetComponent<engine::Renderer>();
  m_Renderer = engine::Ref<engine::Renderer>(r);
  if (r) m_Material = engine::Ref<engine::Material>(r->material());
}

void UvAnimator::Update() {
  engine::Material* m = m_Material.Get();
  // A sheet without columns or rows has no frame to show.
  if (!m || !(tileX > 0) || !(tileY > 0)) return;
  // Worked example: tileX 4, tileY 2, fps 10 at 1.25 s gives 12.5, so n is 12; total is 8 and
  // frame is 4. Column is 0 and row is 1, each tile is 0.25 by 0.5, and the offset becomes (0,
  // 0.5).
  const long long n = Whole(static_cast<double>(engine::Time::time()) * fps);
  const long long total = Whole(static_cast<double>(tileX) * tileY);
  // The tile counts are floats, so their product can fall below 1 and truncate to 0; the test
  // keeps the modulo from dividing by zero.
  const long long frame = total == 0 ? n : n % total;
  const engine::Vector2 size(1.0f / tileX, 1.0f / tileY);
  const long long column = Whole(std::fmod(static_cast<double>(frame), static_cast<double>(tileX)));
  const long long row = Whole(static_cast<double>(frame) / tileX);
  m->SetTextureOffset("_MainTex", {static_cast<float>(column) * size.x, static_cast<float>(row) * size.y});
  m->SetTextureScale("_MainTex", size);
}

namespace engine {

// Lets the entries of ScrollUv::_uvScrolls be read and written as records; the keys are the names
// used in the stored data.
KESTRA_RECORD_TRAITS(UVScrollCfg)
KESTRA_RECORD_IO(UVScrollCfg, Key("texName", v.texName), Key("uvOffset", v.uvOffset))

}  // namespace engine

KESTRA_REGISTER_TYPE(Velk::ParticleSystemStopControl, "Velk.ParticleSystemStopControl", "ScriptBehaviour") {}
KESTRA_REGISTER_TYPE(Velk::SpriteAnimTool, "Velk.SpriteAnimTool", "ScriptBehaviour") {
  type.Field("pic_num", &Velk::SpriteAnimTool::pic_num);
  type.Field("anim_name", &Velk::SpriteAnimTool::anim_name);
  type.Field("time_span", &Velk::SpriteAnimTool::time_span);
  type.Field("isLoop", &Velk::SpriteAnimTool::isLoop);
  type.Methods({"SetSpriteNameAndNum"});
}
KESTRA_REGISTER_TYPE(DorvFramework::ParticleSystemShapeMesh, "DorvFramework.ParticleSystemShapeMesh", "ScriptBehaviour") {
  type.Field("meshLayer", &DorvFramework::ParticleSystemShapeMesh::meshLayer);
}
KESTRA_REGISTER_TYPE(ScrollUv, "ScrollUv", "ScriptBehaviour") {
  type.Field("_uvScrolls", &ScrollUv::_uvScrolls);
  type.Field("materialIndex", &ScrollUv::materialIndex);
}
KESTRA_REGISTER_TYPE(FixedUv, "FixedUv", "ScriptBehaviour") {
  type.Field("materialIndex", &FixedUv::materialIndex);
  type.Field("texName", &FixedUv::texName);
  type.Field("uvTiling", &FixedUv::uvTiling);
  type.Field("uvOffset", &FixedUv::uvOffset);
  type.Methods({"Refresh"});
}
KESTRA_REGISTER_TYPE(WrapModeSettting, "WrapModeSettting", "ScriptBehaviour") {
  type.Field("targetTex", &WrapModeSettting::targetTex);
  type.Field("repeat", &WrapModeSettting::repeat);
}
KESTRA_REGISTER_TYPE(UvAnimator, "UvAnimator", "ScriptBehaviour") {
  type.Field("tileX", &UvAnimator::tileX);
  type.Field("tileY", &UvAnimator::tileY);
  type.Field("fps", &UvAnimator::fps);
}
