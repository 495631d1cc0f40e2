#pragma once
#include <string>
#include <vector>

namespace Kestra {

// Cache state of one bundle and everything it depends on. An empty list stands for a missing one.
struct AssetBundleInfo {
  std::vector<std::string> CachedBundles;       // current version available locally
  std::vector<std::string> UnCachedBundles;     // to be downloaded
  std::vector<std::string> DownloadingBundles;  // download in progress

  bool IsCached() const { return UnCachedBundles.empty() && DownloadingBundles.empty(); }
};

}  // namespace Kestra
