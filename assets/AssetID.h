#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace Kestra {

// The identity of one asset: the bundle it lives in and its name there.
class AssetID {
 public:
  static const AssetID Empty;

  AssetID() = default;
  AssetID(std::string bundleName, std::string assetName)
      : bundleName(std::move(bundleName)), assetName(std::move(assetName)) {}

  const std::string& BundleName() const { return bundleName; }
  const std::string& AssetName() const { return assetName; }
  // Either name missing makes the identity unusable.
  bool IsEmpty() const { return bundleName.empty() || assetName.empty(); }

  std::string ToString() const { return bundleName + ": " + assetName; }
  bool Equals(const AssetID& other) const { return bundleName == other.bundleName && assetName == other.assetName; }
  bool operator==(const AssetID& other) const { return Equals(other); }

  std::string bundleName;
  std::string assetName;
};

}  // namespace Kestra

template <>
struct std::hash<Kestra::AssetID> {
  std::size_t operator()(const Kestra::AssetID& id) const noexcept {
    const std::size_t h = std::hash<std::string>{}(id.bundleName);
    return h ^ (std::hash<std::string>{}(id.assetName) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
  }
};
