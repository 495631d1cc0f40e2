/*
 * Folds the md5 texts of a release's bundles into one 32-bit value and prints it in hex.
 * StringHash hashes each text, and CalculateVersion mixes the hashes in list order, so reordering
 * a list can change the stamp.
 */
#include "assets/AssetBundleManifestExtension.h"

#include <cstdio>

#include "assets/BundleFileInfo.h"

namespace Kestra {
namespace {

constexpr std::uint32_t kVersionSeed = 397;
constexpr std::uint32_t kVersionFactor = 397;
constexpr std::uint32_t kFnvOffset = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

}  // namespace

std::int32_t AssetBundleManifestExtension::StringHash(const std::string& text) {
  std::uint32_t h = kFnvOffset;
  // Read as unsigned char so that bytes from 0x80 up are not sign-extended into the upper bits.
  for (unsigned char c : text) {
    h ^= c;
    h *= kFnvPrime;
  }
  return static_cast<std::int32_t>(h);
}

std::string AssetBundleManifestExtension::CalculateVersion(const std::vector<std::string>& allBundles,
                                                           const std::vector<std::string>& bundlesWithVariant,
                                                           const BundleFileInfo* bundleFileInfo) {
  static const std::string kNoHash;
  // Unsigned arithmetic: the same wrapping as the signed 32-bit fold, without overflow.
  std::uint32_t h = kVersionSeed;
  auto fold = [&](const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const std::string& md5 = bundleFileInfo ? bundleFileInfo->GetMd5(name) : kNoHash;
      h = (h * kVersionFactor) ^ static_cast<std::uint32_t>(StringHash(md5));
    }
  };
  fold(allBundles);
  fold(bundlesWithVariant);
  char text[16];
  // Pads to four digits at least: with both lists empty the seed 397 prints as "018D".
  std::snprintf(text, sizeof text, "%04X", h);
  return text;
}

}  // namespace Kestra
