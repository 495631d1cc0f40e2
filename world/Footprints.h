#pragma once
// Footprints on the ground: quads of one mesh in a ring of a fixed number of slots (the oldest print is
// overwritten), their tiles from an atlas of prints, and their expiry time and fade-out length in the second
// texture coordinates for the shader to fade them. One instance at a time.
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {
class Mesh;
}

namespace Kestra {

class Footprints : public engine::ScriptBehaviour {
 public:
  static Footprints* Instance() { return instance_; }

  int maxFootprints = 256;
  float groundOffset = 0.02f;
  int printRow = 2;
  int printColumn = 4;

  // Adds one print centred at pos; size.x across rht, size.y along fwd. printIndex picks the atlas tile.
  void AddFootprint(engine::Vector3 pos, engine::Vector3 fwd, engine::Vector3 rht, engine::Vector2 size,
                    int printIndex, bool mirror, float duration, float fadeout);

  engine::Mesh* mesh() const { return mesh_; }
  int nextSlot() const { return next_; }
  const std::vector<engine::Vector2>& atlas() const { return atlas_; }

  void Awake() override;
  void OnDestroy() override;

 private:
  static Footprints* instance_;
  engine::Mesh* mesh_ = nullptr;
  std::vector<engine::Vector3> vertices_, normals_;
  std::vector<engine::Vector2> uvs_, uv2s_;
  std::vector<int> triangles_;
  std::vector<engine::Vector2> atlas_;  // four coordinates a tile
  int next_ = 0;
};

}  // namespace Kestra
