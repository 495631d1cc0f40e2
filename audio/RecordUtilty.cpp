/*
 * Compresses float samples to Speex and back, and packs the result into packets. SpeexCompress
 * goes through 16-bit samples to the one shared encoder, while DeCompress uses a decoder its
 * caller supplies. Codec state runs on from call to call, so the pieces of one recording must pass
 * in order through the same object, and Reset separates unrelated ones. Serializer and
 * DeSerializer share an 8-byte header followed by the compressed bytes.
 */
#include "audio/RecordUtilty.h"

#include <speex/speex.h>

#include <algorithm>

#include "audio/VoiceSamples.h"

namespace Kestra {

namespace {

constexpr int kFrame = 160;  // narrowband
// Bytes of one narrowband frame at the highest quality (24.6 kbit/s), with room for the terminator.
constexpr size_t kMaxFrameBytes = 64;

// The header keeps these as void pointers, so its users need no Speex headers.
SpeexBits* Bits(void* p) { return static_cast<SpeexBits*>(p); }

}  // namespace

SpeexEncoder::SpeexEncoder() : state_(speex_encoder_init(&speex_nb_mode)), bits_(new SpeexBits) {
  speex_bits_init(Bits(bits_));
}

SpeexEncoder::~SpeexEncoder() {
  speex_encoder_destroy(state_);
  // Frees the buffer inside the struct; the struct itself came from new and is deleted separately.
  speex_bits_destroy(Bits(bits_));
  delete Bits(bits_);
}

void SpeexEncoder::Reset() { speex_encoder_ctl(state_, SPEEX_RESET_STATE, nullptr); }

// Rounds up to whole frames: 161 samples make 2 frames, so 128 bytes. A 20 ms frame at 24.6 kbit/s
// takes 492 bits, just under 62 bytes.
size_t SpeexEncoder::MaxBytes(size_t count) const { return (count + kFrame - 1) / kFrame * kMaxFrameBytes; }

int SpeexEncoder::Encode(const int16_t* samples, size_t count, uint8_t* out, size_t outSize) {
  SpeexBits* bits = Bits(bits_);
  speex_bits_reset(bits);
  spx_int16_t frame[kFrame];
  for (size_t at = 0; at < count; at += kFrame) {
    const size_t n = std::min<size_t>(kFrame, count - at);
    std::copy(samples + at, samples + at + n, frame);
    // Speex reads a full frame: of 400 samples the third frame holds 80, and 80 zeros follow them.
    std::fill(frame + n, frame + kFrame, spx_int16_t{0});
    speex_encode_int(state_, frame, bits);
  }
  // The size is capped so that it fits the int the library takes.
  const int max = static_cast<int>(std::min<size_t>(outSize, 1u << 30));
  return speex_bits_write(bits, reinterpret_cast<char*>(out), max);
}

SpeexDecoder::SpeexDecoder() : state_(speex_decoder_init(&speex_nb_mode)), bits_(new SpeexBits) {
  int on = 1;
  speex_decoder_ctl(state_, SPEEX_SET_ENH, &on);
  speex_bits_init(Bits(bits_));
}

SpeexDecoder::~SpeexDecoder() {
  speex_decoder_destroy(state_);
  speex_bits_destroy(Bits(bits_));
  delete Bits(bits_);
}

void SpeexDecoder::Reset() { speex_decoder_ctl(state_, SPEEX_RESET_STATE, nullptr); }

int SpeexDecoder::Decode(const uint8_t* data, size_t size, int16_t* out, int maxSamples) {
  SpeexBits* bits = Bits(bits_);
  // The library copies the bytes into its own bit buffer, so data is not written to despite the
  // cast.
  speex_bits_read_from(bits, const_cast<char*>(reinterpret_cast<const char*>(data)),
                       static_cast<int>(std::min<size_t>(size, 1u << 30)));
  spx_int16_t frame[kFrame];
  int written = 0;
  while (written < maxSamples && speex_bits_remaining(bits) > 0) {
    // Also the ordinary way out: the terminator and padding after the last frame leave bits
    // remaining but decode to no frame.
    if (speex_decode_int(state_, bits, frame) != 0) break;
    // A frame decodes to 160 samples whatever room is left, hence the local array: with maxSamples
    // 400 the copies are 160, 160 and 80.
    const int n = std::min(kFrame, maxSamples - written);
    std::copy(frame, frame + n, out + written);
    written += n;
  }
  return written;
}

SpeexEncoder& RecordUtilty::speexEnc() {
  static SpeexEncoder encoder;
  return encoder;
}

void RecordUtilty::ToShortArray(const std::vector<float>& input, std::vector<int16_t>& output) {
  if (output.size() < input.size()) return;
  for (size_t i = 0; i < input.size(); ++i) output[i] = ToSample16(input[i]);
}

void RecordUtilty::ToFloatArray(const std::vector<int16_t>& input, std::vector<float>& output, int length) {
  if (length <= 0 || input.size() < static_cast<size_t>(length) || output.size() < static_cast<size_t>(length)) return;
  for (int i = 0; i < length; ++i) output[i] = FromSample16(input[i]);
}

std::vector<uint8_t> RecordUtilty::SpeexCompress(const std::vector<float>& input, int& length) {
  std::vector<int16_t> shorts(input.size());
  ToShortArray(input, shorts);
  SpeexEncoder& enc = speexEnc();
  std::vector<uint8_t> buffer(std::max(input.size(), enc.MaxBytes(input.size())));
  length = enc.Encode(shorts.data(), shorts.size(), buffer.data(), buffer.size());
  // Bytes from length on are zero filler. The size is kept at the sample count because DeCompress
  // takes its output size from it.
  buffer.resize(std::max(input.size(), static_cast<size_t>(length)));
  return buffer;
}

std::vector<float> RecordUtilty::DeCompress(SpeexDecoder& decoder, const std::vector<uint8_t>& data, int dataLength) {
  // The size of data, not dataLength, sets the number of samples: a 320-byte buffer gives 320, but
  // one trimmed to its 60 used bytes gives 60. Samples the decoder does not reach stay zero.
  std::vector<int16_t> shorts(data.size());
  const size_t n = std::min(data.size(), static_cast<size_t>(std::max(dataLength, 0)));
  decoder.Decode(data.data(), n, shorts.data(), static_cast<int>(std::min<size_t>(shorts.size(), 1u << 30)));
  std::vector<float> out(data.size());
  ToFloatArray(shorts, out, static_cast<int>(out.size()));
  return out;
}

std::vector<uint8_t> RecordUtilty::Serializer(const ViChatPacket& packet) {
  std::vector<uint8_t> out(packet.Data.size() + 8);
  PutInt32(out.data(), packet.Length);
  PutInt32(out.data() + 4, packet.DataLength);
  // Data is copied whole, whatever Length says, so the two must agree for a reader to find the
  // next packet at offest + 8 + Length.
  std::copy(packet.Data.begin(), packet.Data.end(), out.begin() + 8);
  return out;
}

bool RecordUtilty::DeSerializer(const std::vector<uint8_t>& buffer, size_t offest, ViChatPacket& packet,
                                std::string& error) {
  // The offset is compared first, since the unsigned subtraction would wrap for one past the end.
  if (offest > buffer.size() || buffer.size() - offest < 8) {
    error = "a packet header at byte " + std::to_string(offest) + " passes the end of the file (" +
            std::to_string(buffer.size()) + " bytes)";
    return false;
  }
  packet.Length = ReadInt32(buffer.data() + offest);
  packet.DataLength = ReadInt32(buffer.data() + offest + 4);
  // Rejects a negative DataLength too, as Length is then either negative or larger. On this
  // failure and the next, packet already has the new lengths but its old Data.
  if (packet.Length < 0 || packet.Length > packet.DataLength) {
    error = "the packet at byte " + std::to_string(offest) + " has Length " + std::to_string(packet.Length) +
            " with DataLength " + std::to_string(packet.DataLength);
    return false;
  }
  // Compares with the room left after the header: in 100 bytes with offest 50, up to 42 data bytes
  // fit.
  if (static_cast<size_t>(packet.Length) > buffer.size() - offest - 8) {
    error = "the packet at byte " + std::to_string(offest) + " needs " + std::to_string(packet.Length) +
            " bytes, past the end of the file";
    return false;
  }
  const auto from = buffer.begin() + static_cast<std::ptrdiff_t>(offest + 8);
  packet.Data.assign(from, from + packet.Length);
  return true;
}

}  // namespace Kestra
