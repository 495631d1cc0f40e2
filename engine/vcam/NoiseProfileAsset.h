#pragma once
// Noise profiles as bundle assets (".noise.json", kind "noise"): per axis of position and of orientation a
// list of sine waves, each {"amplitude", "frequency", "phase"} (missing ones 0, 1, 0):
//   {"position": {"x": [{"amplitude": 0.1, "frequency": 2}], "y": [...], "z": [...]},
//    "orientation": {"x": [...], "y": [...], "z": [...]}}
// Read strictly: a wrong kind, a number that is not finite, an unknown key or more than kMaxNoiseWaves
// waves on an axis is refused with the JSON pointer of the fault.
#include <memory>
#include <string>
#include <string_view>

#include "engine/vcam/VirtualCamera.h"

namespace engine {

constexpr size_t kMaxNoiseWaves = 64;

std::unique_ptr<NoiseProfile> ParseNoiseProfile(std::string_view text, std::string& error);

}  // namespace engine
