// The frame reassembly and the codec's readers over arbitrary bytes: the input is cut into pieces at
// positions taken from its first bytes, and every frame it yields is read field by field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/FrameReassembler.h"
#include "net/MsgHandler.h"

using Velk::FrameBytes;
using Velk::FrameReassembler;
using Velk::OldPrjAdapter::MsgReader;

namespace {

void ReadAll(MsgReader& r, uint8_t recipe) {
  while (r.ok() && r.remaining() > 0) {
    switch (recipe++ % 12) {
      case 0: r.ReadBool(); break;
      case 1: r.ReadInt8(); break;
      case 2: r.ReadUInt16(); break;
      case 3: r.ReadInt16(); break;
      case 4: r.ReadUInt32(); break;
      case 5: r.ReadInt32(); break;
      case 6: r.ReadInt64(); break;
      case 7: r.ReadUInt64(); break;
      case 8: r.ReadFloat(); break;
      case 9: r.ReadDouble(); break;
      case 10: r.ReadString(); break;
      default: r.ReadBytes(); break;
    }
    if (r.position() > r.size()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t step = data[0];
  uint8_t recipe = data[1];
  data += 2;
  size -= 2;

  FrameReassembler whole(4, 1 << 16), pieces(4, 1 << 16);
  size_t wholeFrames = 0, wholeBytes = 0;
  whole.Feed(data, size, [&](FrameBytes f) {
    ++wholeFrames;
    wholeBytes += f.size;
    MsgReader r(std::move(f));
    ReadAll(r, recipe);
  });

  size_t pieceFrames = 0, pieceBytes = 0;
  size_t piece = step % 17 + 1;
  for (size_t at = 0; at < size; at += piece) {
    size_t n = size - at < piece ? size - at : piece;
    if (!pieces.Feed(data + at, n, [&](FrameBytes f) {
          ++pieceFrames;
          pieceBytes += f.size;
        }))
      break;
  }
  // However the bytes are cut, the same frames come out and the same failure ends them.
  if (pieceFrames != wholeFrames || pieceBytes != wholeBytes || pieces.failed() != whole.failed()) std::abort();
  return 0;
}
