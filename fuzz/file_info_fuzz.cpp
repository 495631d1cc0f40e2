// Feeds arbitrary bytes to the file-info reader; whatever it accepts must survive a write and re-read.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "assets/BundleFileInfoFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<Kestra::BundleFileInfo::Data> records;
  std::string error;
  if (!Kestra::BundleFileInfoFormat::Read(std::span<const std::uint8_t>(data, size), records, error)) {
    if (error.empty() || !records.empty()) std::abort();
    return 0;
  }
  std::vector<Kestra::BundleFileInfo::Data> again;
  if (!Kestra::BundleFileInfoFormat::Read(Kestra::BundleFileInfoFormat::Write(records), again, error) ||
      again != records)
    std::abort();
  return 0;
}
