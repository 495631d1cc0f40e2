// Voice messages and WAV reading on the game's path, each against the library doing the same work alone.
//  - BM_SpeexVoiceMessages: 60 s of an 8 kHz speech-like signal recorded by the voice recorder's frame
//    step (chunks of 1600 samples, Speex packets, the voice file) in eight messages of 7.5 s, each played
//    back (the file read, its packets decoded into the clip); the baseline encodes the same chunks with
//    libspeex and decodes them again.
//  - BM_ReadWav: a 60 s 16-bit stereo 44.1 kHz WAV file read by the WAV reader, against reading the file's
//    bytes into memory.
#include <benchmark/benchmark.h>
#include <speex/speex.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AllocationHooks.h"
#include "PairedTiming.h"
#include "audio/AudioRecorder.h"
#include "audio/WavReader.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/WavFile.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/scene/SceneManager.h"

namespace {

// At this rate a chunk of 1600 samples is 0.2 s, or ten 160-sample Speex frames, and an engine
// frame of 0.1 s spans 800 samples.
constexpr int kRate = 8000;
constexpr int kChunk = 1600;
constexpr int kMessages = 8;
constexpr int kMessageSamples = 60000;  // 7.5 s: 60 s in all
constexpr double kFrameStep = 0.1;

// Voiced syllables: a gliding pitch with its harmonics under a syllable envelope, with a little noise.
std::vector<float> SpeechLike(size_t n) {
  std::vector<float> s(n);
  // A fixed seed gives the same signal on every run, so results can be compared.
  uint32_t seed = 7;
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    const double pitch = 120 + 40 * std::sin(2 * M_PI * 0.7 * t);
    // The phase is summed step by step because the pitch glides between 80 and 160 Hz; multiplying
    // the current pitch by t would bend the frequency.
    phase += 2 * M_PI * pitch / kRate;
    double v = 0;
    // Harmonic h has amplitude 1/h; the highest reaches 8 * 160 = 1280 Hz, well under the 4000 Hz
    // limit of this rate.
    for (int h = 1; h <= 8; ++h) v += std::sin(h * phase) / h;
    // The negative half of the 3 Hz sine is cut to 0, so sound and near silence alternate every
    // sixth of a second.
    const double envelope = std::max(0.0, std::sin(2 * M_PI * 3.0 * t));
    seed = seed * 1664525u + 1013904223u;
    // Dropping 8 bits leaves 24, so the quotient lies in [0, 1) and the noise between -0.025 and
    // 0.025.
    const double noise = (double(seed >> 8) / double(1 << 24) - 0.5) * 0.05;
    // The harmonics sum to at most about 2.72, so a sample stays within about 0.84 and does not
    // clip as 16-bit audio.
    s[i] = float(0.3 * envelope * v + noise);
  }
  return s;
}

// Sets up an engine with a recorder and a simulated microphone, then a bare libspeex codec, runs
// each side once untimed, and times them in pairs. The callbacks hold references to locals here,
// so the teardown order at the end matters.
void BM_SpeexVoiceMessages(benchmark::State& state) {
  const std::vector<float> signal = SpeechLike(size_t(kMessages) * kMessageSamples);
  engine::Debug::SetConsoleOutput(false);
  engine::EngineOptions o;
  auto clock = std::make_shared<engine::SteppedClock>(kFrameStep);
  o.clock = clock;
  const auto root = std::filesystem::temp_directory_path() / ("kestra-audio-bench-" + std::to_string(::getpid()));
  o.app.persistentDataPath = (root / "persistent").string();
  auto e = std::make_unique<engine::Engine>(o);
  e->scenes().CreateScene("Bench");
  engine::GameObject::Create("Recorder")->AddComponent<Kestra::AudioRecorder>();
  e->RunFrames(1);
  long long base = 0;
  // Serves samples from signal, shifted by base to the current message: message 2 starts at sample
  // 120000. Reads past the end give silence.
  engine::Microphone::SetInput("Mic", [&](long long first, int, float* out, int count) {
    for (int i = 0; i < count; ++i) {
      const long long at = base + first + i;
      out[i] = at < static_cast<long long>(signal.size()) ? signal[static_cast<size_t>(at)] : 0.0f;
    }
  });
  Kestra::AudioRecorder::SetRecordData(kRate, kChunk);
  long long oursAllocs = 0, baseAllocs = 0, played = 0;
  const auto ours = [&] {
    bench_alloc::Counted(oursAllocs, [&] {
      for (int m = 0; m < kMessages; ++m) {
        // Set before recording starts, since the microphone callback reads base by reference.
        base = static_cast<long long>(m) * kMessageSamples;
        Kestra::AudioRecorder::StartRecord();
        e->RunFrames(static_cast<int>(kMessageSamples / kRate / kFrameStep + 0.5));
        const std::string path = Kestra::AudioRecorder::StopRecord();
        played += Kestra::AudioRecorder::PlayRecord(path);
      }
    });
  };

  void* enc = speex_encoder_init(&speex_nb_mode);
  void* dec = speex_decoder_init(&speex_nb_mode);
  int on = 1;
  // Turns on the decoder's perceptual enhancement, which is part of the decoding cost measured.
  speex_decoder_ctl(dec, SPEEX_SET_ENH, &on);
  SpeexBits bits;
  speex_bits_init(&bits);
  std::vector<int16_t> pcm(signal.size());
  // Converted outside the timed block. The clamp comes before the cast because an out-of-range
  // float to int16_t conversion is undefined.
  for (size_t i = 0; i < signal.size(); ++i) pcm[i] = static_cast<int16_t>(std::clamp(signal[i] * 32767.0f, -32768.0f, 32767.0f));
  std::vector<char> packet(kChunk);
  std::vector<int16_t> decoded(signal.size());
  const auto libspeex = [&] {
    bench_alloc::Counted(baseAllocs, [&] {
      // 480000 samples make exactly 300 chunks, so no tail is left over.
      for (size_t at = 0; at + kChunk <= pcm.size(); at += kChunk) {
        // Without the reset, each packet would still carry the bits of the chunks before it.
        speex_bits_reset(&bits);
        // Ten frames of 160 samples, the narrowband frame size, go into one packet; the decoding
        // loop must take out the same ten.
        for (int f = 0; f < kChunk; f += 160) speex_encode_int(enc, &pcm[at + size_t(f)], &bits);
        const int n = speex_bits_write(&bits, packet.data(), kChunk);
        // Replaces the encoder's bits with the packet's, so one SpeexBits serves both directions.
        speex_bits_read_from(&bits, packet.data(), n);
        for (int f = 0; f < kChunk; f += 160) speex_decode_int(dec, &bits, &decoded[at + size_t(f)]);
      }
      benchmark::DoNotOptimize(decoded.data());
    });
  };
  // One untimed round of each side keeps first-use costs out of the figures; the counters are
  // cleared only after both.
  ours();
  libspeex();
  oursAllocs = baseAllocs = played = 0;
  // A block counts as 480000 / 8000 = 60 items, the length of the signal in seconds.
  kestra_bench::TimePaired(state, ours, libspeex, kMessages * kMessageSamples / double(kRate));
  // Turns nanoseconds per item into items per second: 2,000,000 ns gives 500.
  state.counters["real_time_x"] = 1e9 / state.counters["ours_ns"];
  state.counters["base_real_time_x"] = 1e9 / state.counters["base_ns"];
  state.counters["allocs_per_message"] = double(oursAllocs) / (double(kMessages) * double(state.iterations()));
  state.counters["base_allocs_per_message"] = double(baseAllocs) / (double(kMessages) * double(state.iterations()));
  // Equals 1 when PlayRecord returned 1 for each message, which shows that playback was really
  // part of the work.
  state.counters["played_share"] = double(played) / (double(kMessages) * double(state.iterations()));
  speex_bits_destroy(&bits);
  speex_encoder_destroy(enc);
  speex_decoder_destroy(dec);
  // The input callback refers to signal and base, so it is removed before they go out of scope.
  engine::Microphone::ClearInput();
  e.reset();
  // With an error code, a failed removal does not throw out of the benchmark.
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_SpeexVoiceMessages)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_ReadWav(benchmark::State& state) {
  engine::Debug::SetConsoleOutput(false);
  const auto path = std::filesystem::temp_directory_path() / ("kestra-wav-bench-" + std::to_string(::getpid()) + ".wav");
  constexpr int kFrames = 60 * 44100;
  {
    // The header takes 44 bytes and each frame 4 (two channels of 16 bits): 2,646,000 frames make
    // 10,584,000 data bytes.
    std::vector<uint8_t> file(44 + size_t(kFrames) * 4);
    // The RIFF size leaves out the first 8 bytes of the file, its tag and the size field itself.
    engine::WriteWavHeader(file.data(), 2, 44100, uint32_t(kFrames) * 4, uint32_t(file.size() - 8));
    uint32_t seed = 3;
    // Takes the generator's top byte, since the low bits of such a generator repeat after short
    // periods.
    for (size_t i = 44; i < file.size(); ++i) file[i] = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    // The temporary stream closes at the end of the statement, so the file is written out before
    // anything reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  Kestra::WavReader reader;
  size_t got = 0;
  long long oursAllocs = 0, baseAllocs = 0;
  const auto ours = [&] {
    bench_alloc::Counted(oursAllocs, [&] {
      auto data = reader.ReadWAVFile(path.string());
      // An absent result reports 0, so the data_bytes counter reveals a read that failed.
      got = data ? data->size() : 0;
      benchmark::DoNotOptimize(data);
    });
  };
  // The baseline reads the whole file, header included, into a new vector each time, as
  // ReadWAVFile does, but parses and moves nothing.
  const auto bytes = [&] {
    bench_alloc::Counted(baseAllocs, [&] {
      std::ifstream in(path, std::ios::binary | std::ios::ate);
      std::vector<uint8_t> all(static_cast<size_t>(in.tellg()));
      in.seekg(0);
      in.read(reinterpret_cast<char*>(all.data()), std::streamsize(all.size()));
      benchmark::DoNotOptimize(all.data());
    });
  };
  ours();
  bytes();
  oursAllocs = baseAllocs = 0;
  // One item per block, so the times are nanoseconds per file.
  kestra_bench::TimePaired(state, ours, bytes, 1);
  state.counters["data_bytes"] = double(got);
  state.counters["allocs_per_read"] = double(oursAllocs) / double(state.iterations());
  state.counters["base_allocs_per_read"] = double(baseAllocs) / double(state.iterations());
  std::error_code ec;
  std::filesystem::remove(path, ec);
}
BENCHMARK(BM_ReadWav)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
