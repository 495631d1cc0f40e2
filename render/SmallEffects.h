#pragma once
// Small components that effect and UI templates carry to animate or adjust their looks: keeping a particle
// system paused, emitting from the mesh of an object above, scrolling or fixing texture offsets, flip-book
// frames of a screen UI sprite or of a texture sheet, and a texture's wrap mode. Their settings come from the
// templates; only the sprite flip-book has a script face (SpriteAnimToolFunction).
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/uikit/UIWidget.h"

namespace Velk {

// Keeps the particle system of its object (and those below it) paused, every frame.
class ParticleSystemStopControl : public engine::ScriptBehaviour {
 public:
  void Update() override;
};

// Flip-book of the sprite on its object: every time_span seconds the sprite shows anim_name followed by the
// frame number (1 to pic_num), sized to the picture. After the last frame it starts again at 1, or without
// isLoop destroys its object.
class SpriteAnimTool : public engine::ScriptBehaviour {
 public:
  int pic_num = 0;
  std::string anim_name;
  float time_span = 0.1f;
  bool isLoop = true;
  engine::Ref<uikit::UISprite> sp;  // taken at start
  float timer = 0;
  int cur_idx = 1;  // the next frame to show

  // The frame counter and timer go on as they are.
  void SetSpriteNameAndNum(const std::string& name, int picnum);
  void Start() override;
  void Update() override;
};

// The scripts' face of SpriteAnimTool: nothing happens for a missing or destroyed tool.
class SpriteAnimToolFunction {
 public:
  static void SetSpriteNameAndNum(SpriteAnimTool* fa, const std::string& name, int pic_num);
};

}  // namespace Velk

namespace DorvFramework {

// At start, makes the particle system on its object emit from the mesh of the object meshLayer + 1 levels
// up (-1: its own object, 0: its parent), when that object has a mesh renderer or a skinned mesh renderer.
class ParticleSystemShapeMesh : public engine::ScriptBehaviour {
 public:
  int meshLayer = 0;  // keeps the raised value after start
  void Start() override;
};

}  // namespace DorvFramework

struct UVScrollCfg {
  std::string texName = "_MainTex";
  engine::Vector2 uvOffset{0, 0};  // texture units a second
};

// Scrolls texture offsets of one material of the renderer on its object, every frame. The material is taken
// when the component is made; each offset stays within 0..1 as it scrolls.
class ScrollUv : public engine::ScriptBehaviour {
 public:
  std::vector<UVScrollCfg> _uvScrolls;
  int materialIndex = 0;
  std::vector<engine::Vector2> _uvPos;  // one per entry, made at creation
  engine::Ref<engine::Material> _dstMat;

  void Awake() override;
  void Update() override;
};

// Sets a texture offset and tiling on one material of the renderer on its object, at start. The defaults
// (offset 0, 0 and tiling 1, 1) leave the material as it is.
class FixedUv : public engine::ScriptBehaviour {
 public:
  int materialIndex = 0;
  std::string texName = "_MainTex";
  engine::Vector2 uvTiling{1, 1};
  engine::Vector2 uvOffset{0, 0};

  void Start() override { Refresh(); }
  void Refresh();
};

// Sets a texture's wrap mode when it becomes enabled: repeat, or clamp without `repeat`.
class WrapModeSettting : public engine::ScriptBehaviour {
 public:
  engine::Ref<engine::Texture> targetTex;
  bool repeat = false;

  void OnEnable() override;
};

// Flip-book of a texture sheet of tileX columns and tileY rows through the offset and tiling of "_MainTex",
// at fps frames a second of game time: along the first row from left to right, then the next row up.
class UvAnimator : public engine::ScriptBehaviour {
 public:
  float tileX = 24;
  float tileY = 1;
  float fps = 10;
  engine::Ref<engine::Renderer> m_Renderer;
  engine::Ref<engine::Material> m_Material;

  void Start() override;
  void Update() override;
};

namespace Kestra {
// The material of renderer slot `index` as the renderer's own copy (slot 0: its material instance); null
// (logged for an index out of range) without one.
engine::Material* OwnMaterialAt(engine::Renderer* renderer, int index, const char* who);
}  // namespace Kestra
