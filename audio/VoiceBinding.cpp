// The scripts' face of voice recording: the Speex voice messages (RecordToolFunction) and the raw recording
// tool with its WAV reading. Sample bytes cross as Lua strings.
#include "audio/AudioRecorder.h"
#include "audio/RecordDataTool.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"

namespace Kestra {
namespace {

using engine::AudioSource;
using engine::LuaByteBuffer;

// The tool's byte vectors are wrapped here as Lua strings; an absent result reaches the script as
// nil.
std::optional<LuaByteBuffer> GetClipData(AudioSource* audio) { return LuaByteBuffer::Of(RecordDataTool::GetClipData(audio)); }
// The string's bytes are handed over as a vector, the type the tool takes. They are raw 16-bit
// samples, low byte first, as GetClipData returns them.
void SetClipData(AudioSource* audio, LuaByteBuffer data) { RecordDataTool::SetClipData(audio, data.ToVector()); }
void PlayRecord(AudioSource* audio, LuaByteBuffer data) { RecordDataTool::PlayRecord(audio, data.ToVector()); }
std::optional<LuaByteBuffer> ReadFile(const std::string& path) { return LuaByteBuffer::Of(RecordDataTool::ReadFile(path)); }

// (path): true and the data chunk's bytes, or false and nil.
int StartReadWav(lua_State* L) {
  // Written against the Lua stack because it has two results, the flag and the bytes, where the
  // tool has one return value and an out parameter.
  return engine::lua_detail::Guard(L, [](lua_State* s) {
    std::optional<std::vector<uint8_t>> data;
    const bool ok = RecordDataTool::StartReadWav(engine::LuaValue<std::string>::Check(s, 1), data);
    // Pushed first, so it is the script's first result; the 2 returned below must match the number
    // of pushes.
    lua_pushboolean(s, ok);
    engine::LuaValue<std::optional<LuaByteBuffer>>::Push(s, LuaByteBuffer::Of(data));
    return 2;
  });
}

}  // namespace

// The quoted names are what scripts look up, so renaming one breaks its callers even though the
// C++ still builds. A Doc call describes the entry just before it: the class when it follows the
// constructor, otherwise the method.
KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  engine::LuaClass<DorvFramework::RecordToolFunction>(L, "DorvFramework.RecordToolFunction")
      .Doc("Voice messages: record the microphone into the voice file, then play such a file.")
      .StaticMethod("SetRecord", &DorvFramework::RecordToolFunction::SetRecord)
      .Doc("(samplingRate, recordSize): recordSize samples a packet, a multiple of 160")
      .StaticMethod("StartRecord", &DorvFramework::RecordToolFunction::StartRecord)
      .StaticMethod("StopRecord", &DorvFramework::RecordToolFunction::StopRecord)
      .Doc("ends the recording; the voice file's path")
      .StaticMethod("PlayRecord", &DorvFramework::RecordToolFunction::PlayRecord)
      .Doc("(path): plays a voice file; false for a missing or malformed one, or while recording")
      .StaticMethod("StopPlayRecord", &DorvFramework::RecordToolFunction::StopPlayRecord);
  // Binds no methods of its own; what a script can call on it comes from the ScriptBehaviour base.
  engine::LuaClass<AudioRecorder>(L, "Kestra.AudioRecorder").Base<engine::ScriptBehaviour>();
  // Functions that pass sample bytes are bound through the wrappers above, and the rest directly.
  // The WAV writing calls work on a C++ stream and are not offered to scripts.
  engine::LuaClass<RecordDataTool>(L, "Kestra.RecordDataTool")
      .Doc("Raw 16-bit recordings at 8000 samples per second, their files, and WAV reading.")
      .StaticMethod("StartRecord", &RecordDataTool::StartRecord)
      .StaticMethod("StopRecord", &RecordDataTool::StopRecord)
      .StaticMethod("PrintRecord", &RecordDataTool::PrintRecord)
      .StaticMethod("GetClipData", &GetClipData)
      .Doc("(source): the clip's samples as 16-bit little-endian bytes, or nil")
      .StaticMethod("SetClipData", &SetClipData)
      .StaticMethod("PlayRecord", &PlayRecord)
      .StaticMethod("GetAverageVolume", &RecordDataTool::GetAverageVolume)
      .StaticMethod("Save", &RecordDataTool::Save)
      .StaticMethod("SaveMusic", &RecordDataTool::SaveMusic)
      .StaticMethod("ReadFile", &ReadFile)
      .Doc("(path): the sample bytes of a file written by Save, or nil")
      .RawStatic("StartReadWav", &StartReadWav)
      .Doc("(path): true and the bytes of the WAV file's data chunk, or false and nil");
}

}  // namespace Kestra
