/*
 * Checks the MD5 hasher against published digests and checks that feeding data in pieces gives the
 * same digest as hashing it in one call.
 */
#include "engine/core/Md5.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Md5Hasher;

std::string Hex(const std::string& s) { return Md5Hasher::Hex(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

TEST(Md5Hasher, KnownDigests) {
  // RFC 1321's test suite.
  EXPECT_EQ(Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Hex("a"), "0cc175b9c0f1b6a831c399e269772661");
  EXPECT_EQ(Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(Hex("abcdefghijklmnopqrstuvwxyz"), "c3fcd3d76192e4007dfb496cca67e13b");
  EXPECT_EQ(Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
            "57edf4a22be3c955ac49da2e2107b67a");
}

TEST(Md5Hasher, ChunkedEqualsWhole) {
  std::vector<std::uint8_t> data(10000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
  const std::string whole = Md5Hasher::Hex(data.data(), data.size());
  // MD5 works on blocks of 64 bytes and pads up to byte 56 for the length, so the sizes lie on and
  // beside both borders.
  for (std::size_t chunk : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 1000u}) {
    Md5Hasher h;
    // The last piece is cut to what is left: in steps of 3, the 10000 bytes end with a piece of 1.
    for (std::size_t at = 0; at < data.size(); at += chunk) h.Update(data.data() + at, std::min(chunk, data.size() - at));
    EXPECT_EQ(h.FinishHex(), whole) << chunk;
  }
}

}  // namespace
