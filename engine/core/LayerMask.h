#pragma once
// The 32 layers and their names. Layers 0..5 carry the engine's built-in names; the project names others.
#include <string>
#include <vector>

namespace engine {

struct LayerMask {
  static constexpr int kLayerCount = 32;
  int value = 0;

  // The layer of that name, or -1 (also for the empty name).
  static int NameToLayer(const std::string& name);
  // The name of the layer, or "" for an unnamed or out-of-range layer.
  static std::string LayerToName(int layer);
  // The mask of the named layers; unknown names add nothing.
  static int GetMask(const std::vector<std::string>& layerNames);
  // Names a project layer (8..31); the built-in ones stay as they are. False when refused.
  static bool SetLayerName(int layer, const std::string& name);
};

}  // namespace engine
