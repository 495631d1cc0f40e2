/*
 * Keeps one process-wide table of 32 layer names and turns names into indices or bit masks by
 * linear search; SetLayerName changes what later lookups find.
 */
#include "engine/core/LayerMask.h"

#include <array>

namespace engine {

namespace {
constexpr int kFirstUserLayer = 8;
std::array<std::string, LayerMask::kLayerCount>& Names() {
  static std::array<std::string, LayerMask::kLayerCount> names = {"Default", "TransparentFX", "Ignore Raycast", "",
                                                                  "Water",   "UI"};
  return names;
}
}  // namespace

int LayerMask::NameToLayer(const std::string& name) {
  // Unnamed layers hold "", so without this test the empty name would match the first of them.
  if (name.empty()) return -1;
  auto& names = Names();
  for (int i = 0; i < kLayerCount; ++i)
    if (names[i] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) return "";
  return Names()[layer];
}

int LayerMask::GetMask(const std::vector<std::string>& layerNames) {
  unsigned mask = 0;
  for (auto& n : layerNames) {
    int layer = NameToLayer(n);
    // Unsigned, so layer 31 can take the top bit; "Water" and "UI" give 16 | 32 = 48.
    if (layer >= 0) mask |= 1u << layer;
  }
  return static_cast<int>(mask);
}

bool LayerMask::SetLayerName(int layer, const std::string& name) {
  if (layer < kFirstUserLayer || layer >= kLayerCount) return false;
  Names()[layer] = name;
  return true;
}

}  // namespace engine
