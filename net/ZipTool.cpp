/*
 * Compresses and decompresses whole buffers in memory with the bzip2 stream calls. Both directions
 * loop the same way: offer the remaining input, grow the output by one chunk, run the library,
 * then trim the output to what was written, until the stream ends. Once initialised, a stream is
 * released on each way out.
 */
#include "net/ZipTool.h"

#include <bzlib.h>

#include <climits>
#include <string>

#include "engine/core/Debug.h"

namespace Velk {

namespace {
constexpr size_t kChunkBytes = 64 * 1024;

// bzip2 counts in unsigned int: big inputs go in pieces.
unsigned int Piece(size_t n) { return n > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(n); }
}  // namespace

std::optional<std::vector<uint8_t>> ZipTool::BZIP2Compress(const std::vector<uint8_t>* data, int level) {
  if (!data) {
    engine::Debug::LogError("一要压缩的数据为空！！");
    return std::nullopt;
  }
  bz_stream s{};
  int rc = BZ2_bzCompressInit(&s, level, 0, 0);
  if (rc != BZ_OK) {
    engine::Debug::LogError("ZipTool::BZIP2Compress error!bad level=" + std::to_string(level));
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  size_t in = 0;
  for (;;) {
    unsigned int avail = Piece(data->size() - in);
    // Set again on every turn, as input has been consumed and the resize below may move the
    // output.
    s.next_in = const_cast<char*>(reinterpret_cast<const char*>(data->data() + in));
    s.avail_in = avail;
    size_t at = out.size();
    out.resize(at + kChunkBytes);
    s.next_out = reinterpret_cast<char*>(out.data() + at);
    s.avail_out = static_cast<unsigned int>(kChunkBytes);
    // Stays true once the rest fits in one piece, as bzip2 wants BZ_FINISH repeated until
    // BZ_STREAM_END. Empty input finishes from the first turn and still gives a valid stream.
    bool last = in + avail == data->size();
    rc = BZ2_bzCompress(&s, last ? BZ_FINISH : BZ_RUN);
    in += avail - s.avail_in;
    // Drops the unused tail: from 65,536 bytes, a chunk with 60,000 left over ends at 71,072.
    out.resize(at + kChunkBytes - s.avail_out);
    if (rc == BZ_STREAM_END) break;
    if (rc != BZ_RUN_OK && rc != BZ_FINISH_OK) {
      BZ2_bzCompressEnd(&s);
      engine::Debug::LogError("ZipTool::BZIP2Compress error!code=" + std::to_string(rc));
      return std::nullopt;
    }
  }
  BZ2_bzCompressEnd(&s);
  return out;
}

std::optional<std::vector<uint8_t>> ZipTool::BZIP2DeCompress(const std::vector<uint8_t>* data, size_t maxBytes) {
  if (!data) {
    engine::Debug::LogError("要解压的数据为空！！");
    return std::nullopt;
  }
  bz_stream s{};
  if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) {
    engine::Debug::LogError("ZipTool::BZIP2DeCompress error!init failed");
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  size_t in = 0;
  int rc = BZ_OK;
  for (;;) {
    unsigned int avail = Piece(data->size() - in);
    s.next_in = const_cast<char*>(reinterpret_cast<const char*>(data->data() + in));
    s.avail_in = avail;
    size_t at = out.size();
    out.resize(at + kChunkBytes);
    s.next_out = reinterpret_cast<char*>(out.data() + at);
    s.avail_out = static_cast<unsigned int>(kChunkBytes);
    rc = BZ2_bzDecompress(&s);
    size_t used = avail - s.avail_in;
    in += used;
    size_t produced = kChunkBytes - s.avail_out;
    out.resize(at + produced);
    // Checked after each chunk and before the end of stream, so the last chunk counts too. Output
    // may pass the limit by at most one chunk before it is refused; exactly maxBytes is accepted.
    if (out.size() > maxBytes) {
      BZ2_bzDecompressEnd(&s);
      engine::Debug::LogError("ZipTool::BZIP2DeCompress error!output over " + std::to_string(maxBytes) + " bytes");
      return std::nullopt;
    }
    // Input after the end of the first stream is ignored.
    if (rc == BZ_STREAM_END) break;
    // Out of input with nothing more to give: the stream is cut short.
    if (rc != BZ_OK || (in == data->size() && produced == 0 && used == 0)) {
      // The library still says BZ_OK when input merely runs out, so the code is replaced to make
      // the log show a truncated stream. Empty input ends here on its first turn.
      if (rc == BZ_OK) rc = BZ_UNEXPECTED_EOF;
      break;
    }
  }
  BZ2_bzDecompressEnd(&s);
  if (rc != BZ_STREAM_END) {
    engine::Debug::LogError("ZipTool::BZIP2DeCompress error!damaged stream, code=" + std::to_string(rc));
    return std::nullopt;
  }
  return out;
}

}  // namespace Velk
