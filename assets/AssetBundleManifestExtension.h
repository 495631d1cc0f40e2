#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Kestra {

class BundleFileInfo;

class AssetBundleManifestExtension {
 public:
  // Version stamp of a release: the manifest's bundle list, then its list of bundles with
  // variants, folded over the hash of each bundle's md5 ("" without a record or file info).
  static std::string CalculateVersion(const std::vector<std::string>& allBundles,
                                      const std::vector<std::string>& bundlesWithVariant,
                                      const BundleFileInfo* bundleFileInfo);

  // The fixed 32-bit string hash behind the stamp (FNV-1a over the UTF-8 bytes).
  static std::int32_t StringHash(const std::string& text);
};

}  // namespace Kestra
