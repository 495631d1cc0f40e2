#pragma once
// The "file_info.txt" stream: a binary-formatter (MS-NRBF) stream whose root is a one-dimensional
// array of BundleFileInfo::Data records. The layout is described in docs/file-info-format.md.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/BundleFileInfo.h"

namespace Kestra {

class BundleFileInfoFormat {
 public:
  // The record type, matched by name whatever assembly the stream names for it.
  static constexpr std::string_view kDataTypeName = "Kestra.BundleFileInfo+Data";
  static constexpr std::string_view kDefaultLibraryName = "Kestra, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

  // The records in stream order; false with the reason in `error` (and `out` empty) when the bytes
  // are not such a stream. Reads records written as classes and as value types.
  static bool Read(std::span<const std::uint8_t> data, std::vector<BundleFileInfo::Data>& out, std::string& error);

  // The stream a binary formatter writes for an array of the record class.
  static std::vector<std::uint8_t> Write(std::span<const BundleFileInfo::Data> records,
                                         std::string_view libraryName = kDefaultLibraryName);
};

}  // namespace Kestra
