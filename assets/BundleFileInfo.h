#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kestra {

// Size and content hash of every bundle of the current release, by bundle name.
class BundleFileInfo {
 public:
  struct Data {
    std::string bundleName;
    std::int32_t size = 0;  // bytes of the bundle file
    std::string md5;        // content hash; also the version part of cache names and URLs
    bool operator==(const Data&) const = default;
  };

  // Reads the records of a "file_info.txt". Null when the bytes do not decode or a bundle name
  // repeats; the failure is logged and, when asked for, handed back in *error.
  static std::unique_ptr<BundleFileInfo> FromBytes(std::span<const std::uint8_t> data, std::string* error = nullptr);
  // Null, logged, when a bundle name repeats.
  static std::unique_ptr<BundleFileInfo> FromRecords(std::vector<Data> infoDatas, std::string* error = nullptr);

  // 0 for a bundle without a record.
  std::int32_t GetSize(std::string_view bundleName) const;
  // "" for a bundle without a record.
  const std::string& GetMd5(std::string_view bundleName) const;

 private:
  BundleFileInfo() = default;
  const Data* Find(std::string_view bundleName) const;
  static std::size_t HashOf(std::string_view name) noexcept { return std::hash<std::string_view>{}(name); }

  // The records in file order, found through an open-addressing table of their positions + 1 (0: empty slot),
  // a power of two at least twice their count: a release's file lists tens of thousands of bundles, and this
  // keeps loading it to one allocation per string.
  std::vector<Data> m_datas;
  std::vector<std::uint32_t> m_slots;
};

}  // namespace Kestra
