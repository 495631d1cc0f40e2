/*
 * Builds a NoiseProfile from JSON, descending from the document to its channels, their axes and
 * each wave. Every level extends the JSON pointer it was given, and the first fault stops the
 * whole build with that pointer and a message stored in the DataAssetBuild. The same builder
 * serves bundle assets, through the registration at the end, and plain text, through
 * ParseNoiseProfile.
 */
#include "engine/vcam/NoiseProfileAsset.h"

#include <cmath>

#include "engine/assets/Assets.h"
#include "engine/assets/BundleFile.h"

namespace engine {
namespace {

const char* const kAxes[3] = {"x", "y", "z"};

// Returns false so that a reader can record the fault and leave in one statement.
bool Fail(DataAssetBuild& b, const std::string& pointer, const std::string& why) {
  b.pointer = pointer;
  b.error = why + " at " + pointer;
  return false;
}

// Waves are appended as they are read, so out may hold some of them when this fails; BuildNoise
// then discards the profile.
bool ReadWaves(DataAssetBuild& b, const Json& j, const std::string& at, std::vector<NoiseProfile::Wave>& out) {
  if (!j.is_array()) return Fail(b, at, "expected a list of waves");
  if (j.size() > kMaxNoiseWaves) return Fail(b, at, "more than " + std::to_string(kMaxNoiseWaves) + " waves");
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& w = j[i];
    const std::string here = at + "/" + std::to_string(i);
    if (!w.is_object()) return Fail(b, here, "expected a wave object");
    NoiseProfile::Wave wave;
    // Keys the wave leaves out keep the defaults of NoiseProfile::Wave. A misspelt "amp" in the
    // second x wave of position is reported at /position/x/1/amp.
    for (auto it = w.begin(); it != w.end(); ++it) {
      float* field = it.key() == "amplitude" ? &wave.amplitude
                     : it.key() == "frequency" ? &wave.frequency
                     : it.key() == "phase"     ? &wave.phase
                                               : nullptr;
      if (!field) return Fail(b, here + "/" + it.key(), "unknown key");
      // The type check must come first, since get<double>() needs a number. Magnitudes up to and
      // including 1e6 pass; larger ones get the same message as non-finite ones.
      if (!it->is_number() || !std::isfinite(it->get<double>()) || std::abs(it->get<double>()) > 1e6)
        return Fail(b, here + "/" + it.key(), "expected a finite number");
      *field = it->get<float>();
    }
    out.push_back(wave);
  }
  return true;
}

bool ReadChannel(DataAssetBuild& b, const Json& j, const std::string& at, std::vector<NoiseProfile::Wave> (&axes)[3]) {
  if (!j.is_object()) return Fail(b, at, "expected an object of axes");
  for (auto it = j.begin(); it != j.end(); ++it) {
    int axis = -1;
    for (int a = 0; a < 3; ++a)
      if (it.key() == kAxes[a]) axis = a;
    if (axis < 0) return Fail(b, at + "/" + it.key(), "unknown axis");
    // ReadWaves has already recorded the exact place of the fault, so only the false is passed on.
    if (!ReadWaves(b, *it, at + "/" + it.key(), axes[axis])) return false;
  }
  return true;
}

std::unique_ptr<Object> BuildNoise(DataAssetBuild& b) {
  if (!b.doc.is_object()) {
    Fail(b, "", "expected a noise profile object");
    return nullptr;
  }
  auto profile = std::make_unique<NoiseProfile>();
  for (auto it = b.doc.begin(); it != b.doc.end(); ++it) {
    // A channel or axis missing from the document leaves its wave list empty, which adds no
    // offset.
    auto* axes = it.key() == "position" ? &profile->position : it.key() == "orientation" ? &profile->orientation : nullptr;
    if (!axes) {
      Fail(b, "/" + it.key(), "unknown key");
      return nullptr;
    }
    if (!ReadChannel(b, *it, "/" + it.key(), *axes)) return nullptr;
  }
  return profile;
}

}  // namespace

std::unique_ptr<NoiseProfile> ParseNoiseProfile(std::string_view text, std::string& error) {
  FieldReader reader;
  std::unique_ptr<Object> made = BuildDataAssetFromText(text, &BuildNoise, reader, error);
  // The cast holds because BuildNoise creates nothing but a NoiseProfile; a failed build stays
  // null through release() and the cast.
  return std::unique_ptr<NoiseProfile>(static_cast<NoiseProfile*>(made.release()));
}

KESTRA_REGISTRATION_STEP { RegisterDataAssetBuilder(AssetKind::NoiseProfile, &BuildNoise, "NoiseProfile"); }

}  // namespace engine
