// The scripts' face of the message codec: the readers of the message being handled, and the writer of the
// next body (MsgHandler.BeginSend(), writes on MsgHandler.SendMsg(), then MsgHandler.SendData() and
// MsgHandler.SendLength() as NetworkManager:send's last arguments). Byte blocks cross as Lua strings; 64-bit
// integers as Lua numbers, exact up to 2^53.
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "net/MsgHandler.h"

namespace Velk::OldPrjAdapter {
namespace {

engine::LuaByteBuffer ReadBytes() {
  std::vector<uint8_t> b = MsgHandler::ReadBytes();
  return {std::string(b.begin(), b.end())};
}
engine::LuaByteBuffer SendData() {
  const std::vector<uint8_t>& b = MsgHandler::SendData();
  return {std::string(b.begin(), b.end())};
}
bool WriteBytes(MsgWriter& w, engine::LuaByteBuffer data) {
  return w.WriteBytes(reinterpret_cast<const uint8_t*>(data.bytes.data()), data.bytes.size());
}
int WriterSize(MsgWriter& w) { return w.size(); }
MsgWriter* SendMsg() { return &MsgHandler::SendMsg(); }  // borrowed: the writer lives with the process

}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  engine::LuaClass<MsgWriter>(L, "Velk.OldPrjAdapter.MsgWriter")
      .Method("Clear", &MsgWriter::Clear)
      .Method("WriteBool", &MsgWriter::WriteBool)
      .Method("WriteInt8", &MsgWriter::WriteInt8)
      .Method("WriteUInt8", &MsgWriter::WriteUInt8)
      .Method("WriteInt16", &MsgWriter::WriteInt16)
      .Method("WriteUInt16", &MsgWriter::WriteUInt16)
      .Method("WriteInt32", &MsgWriter::WriteInt32)
      .Method("WriteUInt32", &MsgWriter::WriteUInt32)
      .Method("WriteInt64", &MsgWriter::WriteInt64)
      .Method("WriteUInt64", &MsgWriter::WriteUInt64)
      .Method("WriteFloat", &MsgWriter::WriteFloat)
      .Method("WriteDouble", &MsgWriter::WriteDouble)
      .Method("WriteString", &MsgWriter::WriteString)
      .Method("WriteBytes", &WriteBytes)
      .Property("size", &WriterSize);
  engine::LuaClass<MsgHandler>(L, "Velk.OldPrjAdapter.MsgHandler")
      .StaticMethod("ReadResult", &MsgHandler::ReadResult)
      .StaticMethod("ReadBool", &MsgHandler::ReadBool)
      .StaticMethod("ReadInt8", &MsgHandler::ReadInt8)
      .StaticMethod("ReadUInt8", &MsgHandler::ReadUInt8)
      .StaticMethod("ReadInt16", &MsgHandler::ReadInt16)
      .StaticMethod("ReadUInt16", &MsgHandler::ReadUInt16)
      .StaticMethod("ReadInt32", &MsgHandler::ReadInt32)
      .StaticMethod("ReadUInt32", &MsgHandler::ReadUInt32)
      .StaticMethod("ReadInt64", &MsgHandler::ReadInt64)
      .StaticMethod("ReadUInt64", &MsgHandler::ReadUInt64)
      .StaticMethod("ReadFloat", &MsgHandler::ReadFloat)
      .StaticMethod("ReadDouble", &MsgHandler::ReadDouble)
      .StaticMethod("ReadString", &MsgHandler::ReadString)
      .StaticMethod("ReadBytes", &ReadBytes)
      .StaticMethod("BeginSend", &MsgHandler::BeginSend)
      .StaticMethod("SendMsg", &SendMsg)
      .StaticMethod("SendData", &SendData)
      .StaticMethod("SendLength", &MsgHandler::SendLength);
}

}  // namespace Velk::OldPrjAdapter
