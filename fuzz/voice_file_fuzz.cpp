// The raw voice recordings (a 4-byte length, then a bzip2 stream) over arbitrary bytes: the samples or a
// refusal, never a read past the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/RecordDataTool.h"
#include "engine/core/Debug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::Debug::SetConsoleOutput(false);
    return true;
  }();
  (void)quiet;
  (void)Kestra::RecordDataTool::ReadRecordBytes(std::vector<uint8_t>(data, data + size), "fuzz");
  return 0;
}
