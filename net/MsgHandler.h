#pragma once
// The message codec. Every field is little-endian: integers of 1, 2, 4 and 8 bytes, float and double as
// their IEEE-754 bits, bool as one byte (non-zero is true), a string as a uint16 byte count and its UTF-8
// bytes, a byte block as a uint32 byte count and its bytes.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/FrameReassembler.h"

namespace Velk::OldPrjAdapter {

// Reads fields from a received frame. A read past the end fails and the reader stays failed: that read and
// every later one return 0, false or empty, and ok() turns false.
class MsgReader {
 public:
  MsgReader() = default;
  explicit MsgReader(FrameBytes owned) : owned_(std::move(owned)), p_(owned_.data()), size_(owned_.size) {}
  // A reader over bytes that it does not own; they must outlive it.
  MsgReader(const uint8_t* p, size_t n) : p_(p), size_(n) {}

  bool ReadBool() { return ReadUInt8() != 0; }
  int8_t ReadInt8() { return static_cast<int8_t>(ReadUInt8()); }
  uint8_t ReadUInt8() { return Read<uint8_t>(); }
  int16_t ReadInt16() { return static_cast<int16_t>(Read<uint16_t>()); }
  uint16_t ReadUInt16() { return Read<uint16_t>(); }
  int32_t ReadInt32() { return static_cast<int32_t>(Read<uint32_t>()); }
  uint32_t ReadUInt32() { return Read<uint32_t>(); }
  int64_t ReadInt64() { return static_cast<int64_t>(Read<uint64_t>()); }
  uint64_t ReadUInt64() { return Read<uint64_t>(); }
  float ReadFloat();
  double ReadDouble();
  std::string ReadString();
  std::vector<uint8_t> ReadBytes();

  bool ok() const { return ok_; }
  size_t position() const { return pos_; }
  size_t size() const { return size_; }
  size_t remaining() const { return size_ - pos_; }
  const uint8_t* data() const { return p_; }

  // When the socket's read that completed this frame finished (zero for readers not made by a socket).
  std::chrono::steady_clock::time_point receivedAt{};

 private:
  template <class T>
  T Read() {
    if (!Take(sizeof(T))) return 0;
    T v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(p_[pos_ + i]) << (8 * i));
    pos_ += sizeof(T);
    return v;
  }
  bool Take(size_t n) {
    if (ok_ && n <= size_ - pos_) return true;
    ok_ = false;
    return false;
  }

  FrameBytes owned_;
  const uint8_t* p_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Builds a message body field by field.
class MsgWriter {
 public:
  static constexpr size_t kMaxStringBytes = 0xFFFF;
  static constexpr size_t kMaxBlockBytes = 0x7FFFFFF0;

  void Clear() { buf_.clear(); }
  void WriteBool(bool v) { WriteUInt8(v ? 1 : 0); }
  void WriteInt8(int8_t v) { WriteUInt8(static_cast<uint8_t>(v)); }
  void WriteUInt8(uint8_t v) { buf_.push_back(v); }
  void WriteInt16(int16_t v) { Write(static_cast<uint16_t>(v)); }
  void WriteUInt16(uint16_t v) { Write(v); }
  void WriteInt32(int32_t v) { Write(static_cast<uint32_t>(v)); }
  void WriteUInt32(uint32_t v) { Write(v); }
  void WriteInt64(int64_t v) { Write(static_cast<uint64_t>(v)); }
  void WriteUInt64(uint64_t v) { Write(v); }
  void WriteFloat(float v);
  void WriteDouble(double v);
  // False (and nothing written) for a string longer than kMaxStringBytes bytes.
  bool WriteString(const std::string& s);
  bool WriteBytes(const uint8_t* p, size_t n);
  bool WriteBytes(const std::vector<uint8_t>& b) { return WriteBytes(b.data(), b.size()); }
  // Appends raw bytes without a count.
  void WriteRaw(const uint8_t* p, size_t n) { buf_.insert(buf_.end(), p, p + n); }

  const std::vector<uint8_t>& data() const { return buf_; }
  int size() const { return static_cast<int>(buf_.size()); }

 private:
  template <class T>
  void Write(T v) {
    for (size_t i = 0; i < sizeof(T); ++i) buf_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t> buf_;
};

// The scripts' face of the codec: the received message being handled and the body being built. Main thread
// only.
class MsgHandler {
 public:
  // Points the codec at a received message (positioned after its header): the previous one is released
  // and the read result is true again.
  static void SetRecvMsg(MsgReader msg);
  static MsgReader& RecvMsg();
  // False once a read ran past the end of the current message.
  static bool ReadResult() { return RecvMsg().ok(); }

  static bool ReadBool() { return RecvMsg().ReadBool(); }
  static int ReadInt8() { return RecvMsg().ReadInt8(); }
  static int ReadUInt8() { return RecvMsg().ReadUInt8(); }
  static int ReadInt16() { return RecvMsg().ReadInt16(); }
  static int ReadUInt16() { return RecvMsg().ReadUInt16(); }
  static int32_t ReadInt32() { return RecvMsg().ReadInt32(); }
  static uint32_t ReadUInt32() { return RecvMsg().ReadUInt32(); }
  static int64_t ReadInt64() { return RecvMsg().ReadInt64(); }
  static uint64_t ReadUInt64() { return RecvMsg().ReadUInt64(); }
  static float ReadFloat() { return RecvMsg().ReadFloat(); }
  static double ReadDouble() { return RecvMsg().ReadDouble(); }
  static std::string ReadString() { return RecvMsg().ReadString(); }
  static std::vector<uint8_t> ReadBytes() { return RecvMsg().ReadBytes(); }

  // The body for the next send: BeginSend, the writes, then SendData and SendLength as send's arguments.
  static void BeginSend() { SendMsg().Clear(); }
  static MsgWriter& SendMsg();
  static const std::vector<uint8_t>& SendData() { return SendMsg().data(); }
  static int SendLength() { return SendMsg().size(); }
};

}  // namespace Velk::OldPrjAdapter
