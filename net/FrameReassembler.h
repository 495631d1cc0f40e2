#pragma once
// Cuts length-prefixed frames out of a byte stream that arrives in arbitrary pieces.
// A frame on the wire is an int32 little-endian length N followed by N bytes; the N bytes are handed out
// as one buffer (message id and the rest of the frame, without the length field). Every byte is copied
// once, into the frame's buffer, which is cut from a shared block (FrameArena) for all but large frames.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

namespace Velk {

// Storage that frames are cut from: a block of many small frames, or one large frame alone. It goes back to
// the heap when its last frame (and the arena that cuts from it) lets go; frames may be released on another
// thread than the one that cut them.
struct FrameBlock {
  std::atomic<uint32_t> refs{1};
  size_t capacity = 0;

  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
  static FrameBlock* New(size_t capacity) {
    void* mem = ::operator new(sizeof(FrameBlock) + (capacity == 0 ? 1 : capacity));
    auto* b = new (mem) FrameBlock;
    b->capacity = capacity;
    return b;
  }
  void Retain() { refs.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      this->~FrameBlock();
      ::operator delete(this);
    }
  }
};

// The bytes of one frame after its length field.
class FrameBytes {
 public:
  FrameBytes() = default;
  FrameBytes(FrameBytes&& o) noexcept : size(o.size), block_(o.block_), p_(o.p_) {
    o.block_ = nullptr;
    o.p_ = nullptr;
    o.size = 0;
  }
  FrameBytes& operator=(FrameBytes&& o) noexcept {
    if (this != &o) {
      if (block_) block_->Release();
      block_ = o.block_;
      p_ = o.p_;
      size = o.size;
      o.block_ = nullptr;
      o.p_ = nullptr;
      o.size = 0;
    }
    return *this;
  }
  FrameBytes(const FrameBytes&) = delete;
  FrameBytes& operator=(const FrameBytes&) = delete;
  ~FrameBytes() {
    if (block_) block_->Release();
  }

  // A frame of n bytes in a block of its own.
  static FrameBytes Allocate(size_t n) { return FrameBytes(FrameBlock::New(n), 0, n); }
  uint8_t* data() const { return p_; }

  size_t size = 0;

 private:
  friend class FrameArena;
  // Takes over one reference to block.
  FrameBytes(FrameBlock* block, size_t offset, size_t n) : size(n), block_(block), p_(block->bytes() + offset) {}

  FrameBlock* block_ = nullptr;
  uint8_t* p_ = nullptr;
};

// Cuts frames out of shared blocks, so that a small frame costs no allocation of its own and the frames of a
// burst lie side by side; a frame of kOwnBlockBytes or more gets a block of its own.
class FrameArena {
 public:
  static constexpr size_t kBlockBytes = 64 * 1024;
  static constexpr size_t kOwnBlockBytes = 4 * 1024;

  FrameArena() = default;
  FrameArena(FrameArena&& o) noexcept : block_(o.block_), used_(o.used_) { o.block_ = nullptr; }
  FrameArena& operator=(FrameArena&& o) noexcept {
    if (this != &o) {
      if (block_) block_->Release();
      block_ = o.block_;
      used_ = o.used_;
      o.block_ = nullptr;
    }
    return *this;
  }
  ~FrameArena() {
    if (block_) block_->Release();
  }

  FrameBytes Allocate(size_t n) {
    if (n >= kOwnBlockBytes) return FrameBytes::Allocate(n);
    if (!block_ || block_->capacity - used_ < n) {
      if (block_) block_->Release();
      block_ = FrameBlock::New(kBlockBytes);
      used_ = 0;
    }
    block_->Retain();
    FrameBytes f(block_, used_, n);
    used_ += n;
    return f;
  }

 private:
  FrameBlock* block_ = nullptr;  // the block being cut, with the arena's own reference
  size_t used_ = 0;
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
  FrameArena arena_;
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
        FrameBytes f = arena_.Allocate(len);
        std::memcpy(f.data(), data, len);
        data += len;
        n -= len;
        onFrame(std::move(f));
        continue;
      }
      frame_ = arena_.Allocate(len);
      have_ = 0;
      inBody_ = true;
    }
    size_t take = frame_.size - have_;
    if (take > n) take = n;
    std::memcpy(frame_.data() + have_, data, take);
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
