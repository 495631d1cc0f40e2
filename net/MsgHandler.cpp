/*
 * Adds the floating-point, string and block fields to the codec's reader and writer, and holds the
 * one reader and one writer that MsgHandler's static methods share for the life of the process.
 */
#include "net/MsgHandler.h"

#include <bit>

namespace Velk::OldPrjAdapter {

float MsgReader::ReadFloat() { return std::bit_cast<float>(ReadUInt32()); }
double MsgReader::ReadDouble() { return std::bit_cast<double>(ReadUInt64()); }

std::string MsgReader::ReadString() {
  size_t at = pos_;
  uint16_t n = ReadUInt16();
  // A count larger than what remains, such as 5 with 3 bytes left, fails the reader and puts the
  // position back before the count. If the count itself was cut short, n is 0 and Take still
  // refuses.
  if (!Take(n)) {
    pos_ = at;
    return {};
  }
  std::string s(reinterpret_cast<const char*>(p_ + pos_), n);
  pos_ += n;
  return s;
}

std::vector<uint8_t> MsgReader::ReadBytes() {
  size_t at = pos_;
  uint32_t n = ReadUInt32();
  if (!Take(n)) {
    pos_ = at;
    return {};
  }
  std::vector<uint8_t> b(p_ + pos_, p_ + pos_ + n);
  pos_ += n;
  return b;
}

void MsgWriter::WriteFloat(float v) { Write(std::bit_cast<uint32_t>(v)); }
void MsgWriter::WriteDouble(double v) { Write(std::bit_cast<uint64_t>(v)); }

bool MsgWriter::WriteString(const std::string& s) {
  if (s.size() > kMaxStringBytes) return false;
  Write(static_cast<uint16_t>(s.size()));
  WriteRaw(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  return true;
}

bool MsgWriter::WriteBytes(const uint8_t* p, size_t n) {
  if (n > kMaxBlockBytes) return false;
  Write(static_cast<uint32_t>(n));
  WriteRaw(p, n);
  return true;
}

namespace {
MsgReader& CurrentRecv() {
  static MsgReader reader;
  return reader;
}
}  // namespace

void MsgHandler::SetRecvMsg(MsgReader msg) { CurrentRecv() = std::move(msg); }
MsgReader& MsgHandler::RecvMsg() { return CurrentRecv(); }

MsgWriter& MsgHandler::SendMsg() {
  static MsgWriter writer;
  return writer;
}

}  // namespace Velk::OldPrjAdapter
