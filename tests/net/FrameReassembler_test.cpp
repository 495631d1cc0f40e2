/*
 * Checks that length-prefixed frames come out of a byte stream the same however the bytes arrive,
 * and that a length outside the limits stops the reassembler for good. A recorded stream is cut
 * once by a plain reference walk, then fed to FrameReassembler split at every offset, byte by
 * byte, and as three copies in one call. Collector keeps the frames handed to the callback so that
 * the two results can be compared.
 */
#include "net/FrameReassembler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

using Velk::FrameBytes;
using Velk::FrameReassembler;

namespace {

using Bytes = std::vector<uint8_t>;

// What the demo server sent for a login, echoes and pushes (tests/data/net/record_stream.py).
Bytes RecordedStream() {
  std::ifstream f(KESTRA_TEST_DATA "/net/recorded_stream.bin", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// The frames of a stream, cut by a plain walk over its lengths.
std::vector<Bytes> ReferenceFrames(const Bytes& s) {
  std::vector<Bytes> out;
  size_t p = 0;
  while (p + 4 <= s.size()) {
    // The length is little-endian and leaves out its own four bytes: 6 0 0 0 gives n = 6, and the
    // next frame starts 10 bytes on. The walk takes the length as it stands, so the recording must
    // end on a frame boundary.
    uint32_t n = s[p] | s[p + 1] << 8 | s[p + 2] << 16 | static_cast<uint32_t>(s[p + 3]) << 24;
    out.emplace_back(s.begin() + p + 4, s.begin() + p + 4 + n);
    p += 4 + n;
  }
  return out;
}

struct Collector {
  // 4 is the smallest length accepted; the upper limit stays at its default.
  FrameReassembler r{4};
  std::vector<Bytes> frames;
  bool Feed(const uint8_t* p, size_t n) {
    return r.Feed(p, n, [&](FrameBytes f) { frames.emplace_back(f.data(), f.data() + f.size); });
  }
  bool Feed(const Bytes& b) { return Feed(b.data(), b.size()); }
};

Bytes Header(int32_t len) {
  auto u = static_cast<uint32_t>(len);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}

}  // namespace

TEST(FrameReassembler, RecordedStreamGivesTheSameFramesHoweverItIsCut) {
  Bytes stream = RecordedStream();
  ASSERT_GT(stream.size(), 1000u);
  std::vector<Bytes> want = ReferenceFrames(stream);
  ASSERT_EQ(want.size(), 25u);

  // Both ends are included, so the first and last rounds also feed an empty piece, which must
  // succeed.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    Collector c;
    ASSERT_TRUE(c.Feed(stream.data(), cut));
    ASSERT_TRUE(c.Feed(stream.data() + cut, stream.size() - cut));
    ASSERT_EQ(c.frames, want) << "cut at " << cut;
    ASSERT_EQ(c.r.pendingBytes(), 0u);
  }

  Collector bytewise;
  for (uint8_t b : stream) ASSERT_TRUE(bytewise.Feed(&b, 1));
  EXPECT_EQ(bytewise.frames, want);

  Collector coalesced;
  Bytes three;
  for (int i = 0; i < 3; ++i) three.insert(three.end(), stream.begin(), stream.end());
  ASSERT_TRUE(coalesced.Feed(three));
  ASSERT_EQ(coalesced.frames.size(), 3 * want.size());
  for (size_t i = 0; i < coalesced.frames.size(); ++i) EXPECT_EQ(coalesced.frames[i], want[i % want.size()]);
}

TEST(FrameReassembler, HoldsAnUnfinishedFrameUntilItsLastByte) {
  Collector c;
  Bytes frame = Header(6);
  frame.insert(frame.end(), {1, 0, 0, 0, 9, 8});
  // Seven bytes are the length field and three of the six body bytes; pendingBytes() counts the
  // length field too.
  ASSERT_TRUE(c.Feed(frame.data(), 7));
  EXPECT_TRUE(c.frames.empty());
  EXPECT_EQ(c.r.pendingBytes(), 7u);
  ASSERT_TRUE(c.Feed(frame.data() + 7, 3));
  ASSERT_EQ(c.frames.size(), 1u);
  EXPECT_EQ(c.frames[0], (Bytes{1, 0, 0, 0, 9, 8}));
}

TEST(FrameReassembler, LengthOutOfRangeFailsAtOnceAndForGood) {
  struct Case {
    int32_t len;
    bool ok;
  } cases[] = {
      {-1, false}, {INT32_MIN, false}, {0, false}, {3, false}, {4, true}, {64, true}, {65, false}, {INT32_MAX, false},
  };
  for (const Case& k : cases) {
    FrameReassembler r(4, 64);
    int frames = 0;
    auto count = [&](FrameBytes) { ++frames; };
    // Only the length field: a bad one is refused before any body arrives.
    Bytes h = Header(k.len);
    EXPECT_EQ(r.Feed(h.data(), h.size(), count), k.ok) << k.len;
    EXPECT_EQ(r.failed(), !k.ok) << k.len;
    if (k.ok) {
      Bytes body(static_cast<size_t>(k.len), 7);
      EXPECT_TRUE(r.Feed(body.data(), body.size(), count));
      EXPECT_EQ(frames, 1);
    } else {
      EXPECT_NE(r.error().find(std::to_string(k.len)), std::string::npos) << r.error();
      Bytes good = Header(4);
      good.insert(good.end(), 4, 0);
      // A well-formed frame is refused as well: after a bad length nothing tells where the next
      // frame starts.
      EXPECT_FALSE(r.Feed(good.data(), good.size(), count));
      EXPECT_EQ(frames, 0);
    }
  }
  EXPECT_EQ(FrameReassembler(4).maxFrameBytes(), 16u * 1024 * 1024);
}
