/*
 * Checks that MsgWriter and MsgReader agree on the bytes of a message body, and that MsgHandler's
 * shared receive and send messages start anew when they are replaced. Bodies are written, copied
 * into a frame and read back in the same order. Short or overlong data must give zero or empty
 * values and a failed state.
 */
#include "net/MsgHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velk::OldPrjAdapter;

namespace {
Velk::FrameBytes Copy(const std::vector<uint8_t>& b) {
  Velk::FrameBytes f = Velk::FrameBytes::Allocate(b.size());
  std::copy(b.begin(), b.end(), f.data());
  return f;
}
}  // namespace

TEST(MsgHandler, WriterAndReaderAgreeOnEveryField) {
  MsgWriter w;
  w.WriteBool(true);
  w.WriteInt8(-2);
  w.WriteUInt8(250);
  w.WriteInt16(-30000);
  w.WriteUInt16(65000);
  w.WriteInt32(std::numeric_limits<int32_t>::min());
  w.WriteUInt32(0xDEADBEEF);
  w.WriteInt64(-1234567890123456789LL);
  w.WriteUInt64(0xFEDCBA9876543210ULL);
  w.WriteFloat(-1.5f);
  w.WriteDouble(3.141592653589793);
  EXPECT_TRUE(w.WriteString("héllo 世界"));
  EXPECT_TRUE(w.WriteString(""));
  EXPECT_TRUE(w.WriteBytes(std::vector<uint8_t>{0, 1, 255}));

  // The bytes carry no field types, so the reads must repeat the order of the writes.
  MsgReader r(Copy(w.data()));
  EXPECT_TRUE(r.ReadBool());
  EXPECT_EQ(r.ReadInt8(), -2);
  EXPECT_EQ(r.ReadUInt8(), 250);
  EXPECT_EQ(r.ReadInt16(), -30000);
  EXPECT_EQ(r.ReadUInt16(), 65000);
  EXPECT_EQ(r.ReadInt32(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(r.ReadUInt32(), 0xDEADBEEF);
  EXPECT_EQ(r.ReadInt64(), -1234567890123456789LL);
  EXPECT_EQ(r.ReadUInt64(), 0xFEDCBA9876543210ULL);
  EXPECT_EQ(r.ReadFloat(), -1.5f);
  EXPECT_EQ(r.ReadDouble(), 3.141592653589793);
  EXPECT_EQ(r.ReadString(), "héllo 世界");
  EXPECT_EQ(r.ReadString(), "");
  EXPECT_EQ(r.ReadBytes(), (std::vector<uint8_t>{0, 1, 255}));
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(MsgHandler, LittleEndianOnTheWire) {
  MsgWriter w;
  w.WriteUInt32(0x04030201);
  w.WriteInt16(-2);
  w.WriteString("ab");
  w.WriteFloat(1.0f);
  // The string's count takes two bytes, 2 0, with no terminator after the text; 1.0f is
  // 0x3F800000, stored lowest byte first.
  EXPECT_EQ(w.data(), (std::vector<uint8_t>{1, 2, 3, 4, 0xFE, 0xFF, 2, 0, 'a', 'b', 0, 0, 0x80, 0x3F}));
}

TEST(MsgHandler, ReadPastTheEndFailsAndStaysFailed) {
  // A string whose count says 5 with 2 bytes behind it, then a byte block claiming 4 GiB.
  std::vector<uint8_t> body{5, 0, 'a', 'b'};
  MsgReader r(body.data(), body.size());
  EXPECT_EQ(r.ReadString(), "");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.ReadUInt8(), 0);  // the bytes are there, but the reader stays failed

  // The count is 32 bits wide, here 4294967295 with a single byte behind it, so it must be checked
  // before it is used as a size.
  std::vector<uint8_t> block{0xFF, 0xFF, 0xFF, 0xFF, 1};
  MsgReader b(block.data(), block.size());
  EXPECT_TRUE(b.ReadBytes().empty());
  EXPECT_FALSE(b.ok());

  MsgReader empty;
  EXPECT_EQ(empty.ReadInt64(), 0);
  EXPECT_EQ(empty.ReadDouble(), 0.0);
  EXPECT_FALSE(empty.ok());
}

TEST(MsgHandler, SetRecvMsgReplacesTheMessageAndResetsTheResult) {
  MsgHandler::SetRecvMsg(MsgReader(Copy({7, 0})));
  EXPECT_EQ(MsgHandler::ReadInt16(), 7);
  // ReadInt16 used up both bytes, so this read has none left: it gives 0 and turns ReadResult()
  // false until the next SetRecvMsg.
  EXPECT_EQ(MsgHandler::ReadInt32(), 0);
  EXPECT_FALSE(MsgHandler::ReadResult());
  MsgHandler::SetRecvMsg(MsgReader(Copy({1})));
  EXPECT_TRUE(MsgHandler::ReadResult());
  EXPECT_TRUE(MsgHandler::ReadBool());

  MsgHandler::BeginSend();
  MsgHandler::SendMsg().WriteInt32(9);
  EXPECT_EQ(MsgHandler::SendLength(), 4);
  MsgHandler::BeginSend();
  EXPECT_EQ(MsgHandler::SendLength(), 0);
}

TEST(MsgHandler, WriterRefusesAStringTooLongForItsCount) {
  MsgWriter w;
  EXPECT_FALSE(w.WriteString(std::string(MsgWriter::kMaxStringBytes + 1, 'x')));
  // The refused string leaves nothing behind, not even its count; one of exactly the limit is
  // accepted.
  EXPECT_EQ(w.size(), 0);
  EXPECT_TRUE(w.WriteString(std::string(MsgWriter::kMaxStringBytes, 'x')));
}
