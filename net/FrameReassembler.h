#pragma once
// Cuts length-prefixed frames out of a byte stream that arrives in arbitrary pieces.
// A frame on the wire is an int32 little-endian length N followed by N bytes; the N bytes are handed out
// as one buffer (message id and the rest of the frame, without the length field). Bytes of a frame that
// is not complete yet are copied once, into that frame's own buffer, so each frame costs one allocation.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace Velk {

// The bytes of one frame after its length field.
struct FrameBytes {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;

  static FrameBytes Allocate(size_t n) {
    FrameBytes f;
    f.data = std::make_unique_for_overwrite<uint8_t[]>(n == 0 ? 1 : n);
    f.size = n;
    return f;
  }
};

class FrameReassembler {
 public:
  // The largest frame (bytes after the length field) accepted unless the owner sets another limit.
  static constexpr uint32_t kMaxFrameBytes = 16u * 1024u * 1024u;
  static constexpr size_t kLengthBytes = 4;

  // minFrameBytes: the fixed header that every frame carries after its length field (the message id and,
  // from the server, the unused word); a shorter frame is malformed.
  explicit FrameReassembler(uint32_t minFrameBytes, uint32_t maxFrameBytes = kMaxFrameBytes)
      : min_(minFrameBytes), max_(maxFrameBytes) {}

  // Feeds n bytes; onFrame(FrameBytes&&) runs for every frame they complete, in order. Returns false once
  // a length is out of range: the stream is then unusable (error() says why) and later calls do nothing.
  template <class OnFrame>
  bool Feed(const uint8_t* data, size_t n, OnFrame&& onFrame);

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  // Bytes held for the frame in progress (its length field included).
  size_t pendingBytes() const { return inBody_ ? kLengthBytes + have_ : headerHave_; }
  uint32_t maxFrameBytes() const { return max_; }
  void Reset();

 private:
  static uint32_t LoadLength(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
  }
  bool CheckLength(uint32_t raw) {
    int64_t len = static_cast<int32_t>(raw);  // a signed int32 on the wire
    return (len >= min_ && len <= max_) || Fail(len);
  }
  bool Fail(int64_t len);

  uint32_t min_;
  uint32_t max_;
  uint8_t header_[kLengthBytes] = {0, 0, 0, 0};
  size_t headerHave_ = 0;
  bool inBody_ = false;
  FrameBytes frame_;
  size_t have_ = 0;
  bool failed_ = false;
  std::string error_;
};

template <class OnFrame>
bool FrameReassembler::Feed(const uint8_t* data, size_t n, OnFrame&& onFrame) {
  if (failed_) return false;
  while (n > 0) {
    if (!inBody_) {
      uint32_t len;
      if (headerHave_ == 0 && n >= kLengthBytes) {
        len = LoadLength(data);
        data += kLengthBytes;
        n -= kLengthBytes;
      } else {
        size_t take = kLengthBytes - headerHave_;
        if (take > n) take = n;
        std::memcpy(header_ + headerHave_, data, take);
        headerHave_ += take;
        data += take;
        n -= take;
        if (headerHave_ < kLengthBytes) return true;
        headerHave_ = 0;
        len = LoadLength(header_);
      }
      if (!CheckLength(len)) return false;
      if (n >= len) {  // the whole frame is here: one copy straight out of the input
        FrameBytes f = FrameBytes::Allocate(len);
        std::memcpy(f.data.get(), data, len);
        data += len;
        n -= len;
        onFrame(std::move(f));
        continue;
      }
      frame_ = FrameBytes::Allocate(len);
      have_ = 0;
      inBody_ = true;
    }
    size_t take = frame_.size - have_;
    if (take > n) take = n;
    std::memcpy(frame_.data.get() + have_, data, take);
    have_ += take;
    data += take;
    n -= take;
    if (have_ == frame_.size) {
      inBody_ = false;
      have_ = 0;
      onFrame(std::move(frame_));
      frame_ = FrameBytes{};
    }
  }
  return true;
}

}  // namespace Velk
