/*
 * Computes MD5 digests over data fed in pieces of any size. Update counts the bytes, gathers
 * partial blocks in m_buffer and passes each full 64 bytes to Block, which mixes them into the
 * four words of m_state. FinishHex feeds padding and the bit length through that same Update,
 * prints the state and resets the hasher for the next message. The result depends only on the
 * bytes and their order, not on how they were split between Update calls.
 */
#include "engine/core/Md5.h"

#include <bit>
#include <cstring>

namespace engine {
namespace {

constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// c must stay within 1..31, since a shift by 32 is undefined for a 32-bit word; the steps use 4 to
// 23.
inline std::uint32_t Rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

}  // namespace

void Md5Hasher::Reset() {
  // The starting words the MD5 standard sets. m_buffer needs no clearing: with m_length at 0 none
  // of its bytes count as pending.
  m_state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  m_length = 0;
}

// The four rounds written out, so the compiler keeps everything in registers.
#define KESTRA_MD5_STEP(f, a, b, c, d, x, t, s) \
  a += f(b, c, d) + (x) + (t);                  \
  a = Rotl(a, s) + b;
// The second round's function, (b & d) | (c & ~d), as two additions of disjoint bits: the two halves no
// longer wait on each other, which makes the whole hash about an eighth faster.
#define KESTRA_MD5_GSTEP(a, b, c, d, x, t, s) \
  a += (x) + (t) + (~(d) & (c));                \
  a += (d) & (b);                               \
  a = Rotl(a, s) + b;
// Takes y's bit where x has a 1 and z's bit where x has a 0, with one operation fewer than (x & y)
// | (~x & z).
#define KESTRA_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define KESTRA_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define KESTRA_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

void Md5Hasher::Block(const std::uint8_t* p) {
  std::uint32_t m[16];
  // MD5 reads its words low byte first, so a little-endian machine can copy the block as it is.
  // The copy also lets p have any alignment, which it needs because Update passes pointers into
  // the caller's data.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(m, p, sizeof m);
  } else {
    for (int i = 0; i < 16; ++i)
      m[i] = std::uint32_t(p[i * 4]) | std::uint32_t(p[i * 4 + 1]) << 8 | std::uint32_t(p[i * 4 + 2]) << 16 |
             std::uint32_t(p[i * 4 + 3]) << 24;
  }
  std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
  // Each step changes only its first argument, and the letters rotate from line to line instead of
  // the values moving between variables. The rounds differ in the order they read m: round one
  // goes straight through, then the index advances by 5 from 1, by 3 from 5 and by 7 from 0,
  // modulo 16.
  KESTRA_MD5_STEP(KESTRA_MD5_F, a, b, c, d, m[0], kSines[0], 7)
  KESTRA_MD5_STEP(KESTRA_MD5_F, d, a, b, c, m[1], kSines[1], 12)
  KESTRA_MD5_STEP(KESTRA_MD5_F, c, d, a, b, m[2], kSines[2], 17)
  KESTRA_MD5_STEP(KESTRA_MD5_F, b, c, d, a, m[3], kSines[3], 22)
  KESTRA_MD5_STEP(KESTRA_MD5_F, a, b, c, d, m[4], kSines[4], 7)
  KESTRA_MD5_STEP(KESTRA_MD5_F, d, a, b, c, m[5], kSines[5], 12)
  KESTRA_MD5_STEP(KESTRA_MD5_F, c, d, a, b, m[6], kSines[6], 17)
  KESTRA_MD5_STEP(KESTRA_MD5_F, b, c, d, a, m[7], kSines[7], 22)
  KESTRA_MD5_STEP(KESTRA_MD5_F, a, b, c, d, m[8], kSines[8], 7)
  KESTRA_MD5_STEP(KESTRA_MD5_F, d, a, b, c, m[9], kSines[9], 12)
  KESTRA_MD5_STEP(KESTRA_MD5_F, c, d, a, b, m[10], kSines[10], 17)
  KESTRA_MD5_STEP(KESTRA_MD5_F, b, c, d, a, m[11], kSines[11], 22)
  KESTRA_MD5_STEP(KESTRA_MD5_F, a, b, c, d, m[12], kSines[12], 7)
  KESTRA_MD5_STEP(KESTRA_MD5_F, d, a, b, c, m[13], kSines[13], 12)
  KESTRA_MD5_STEP(KESTRA_MD5_F, c, d, a, b, m[14], kSines[14], 17)
  KESTRA_MD5_STEP(KESTRA_MD5_F, b, c, d, a, m[15], kSines[15], 22)
  KESTRA_MD5_GSTEP(a, b, c, d, m[1], kSines[16], 5)
  KESTRA_MD5_GSTEP(d, a, b, c, m[6], kSines[17], 9)
  KESTRA_MD5_GSTEP(c, d, a, b, m[11], kSines[18], 14)
  KESTRA_MD5_GSTEP(b, c, d, a, m[0], kSines[19], 20)
  KESTRA_MD5_GSTEP(a, b, c, d, m[5], kSines[20], 5)
  KESTRA_MD5_GSTEP(d, a, b, c, m[10], kSines[21], 9)
  KESTRA_MD5_GSTEP(c, d, a, b, m[15], kSines[22], 14)
  KESTRA_MD5_GSTEP(b, c, d, a, m[4], kSines[23], 20)
  KESTRA_MD5_GSTEP(a, b, c, d, m[9], kSines[24], 5)
  KESTRA_MD5_GSTEP(d, a, b, c, m[14], kSines[25], 9)
  KESTRA_MD5_GSTEP(c, d, a, b, m[3], kSines[26], 14)
  KESTRA_MD5_GSTEP(b, c, d, a, m[8], kSines[27], 20)
  KESTRA_MD5_GSTEP(a, b, c, d, m[13], kSines[28], 5)
  KESTRA_MD5_GSTEP(d, a, b, c, m[2], kSines[29], 9)
  KESTRA_MD5_GSTEP(c, d, a, b, m[7], kSines[30], 14)
  KESTRA_MD5_GSTEP(b, c, d, a, m[12], kSines[31], 20)
  KESTRA_MD5_STEP(KESTRA_MD5_H, a, b, c, d, m[5], kSines[32], 4)
  KESTRA_MD5_STEP(KESTRA_MD5_H, d, a, b, c, m[8], kSines[33], 11)
  KESTRA_MD5_STEP(KESTRA_MD5_H, c, d, a, b, m[11], kSines[34], 16)
  KESTRA_MD5_STEP(KESTRA_MD5_H, b, c, d, a, m[14], kSines[35], 23)
  KESTRA_MD5_STEP(KESTRA_MD5_H, a, b, c, d, m[1], kSines[36], 4)
  KESTRA_MD5_STEP(KESTRA_MD5_H, d, a, b, c, m[4], kSines[37], 11)
  KESTRA_MD5_STEP(KESTRA_MD5_H, c, d, a, b, m[7], kSines[38], 16)
  KESTRA_MD5_STEP(KESTRA_MD5_H, b, c, d, a, m[10], kSines[39], 23)
  KESTRA_MD5_STEP(KESTRA_MD5_H, a, b, c, d, m[13], kSines[40], 4)
  KESTRA_MD5_STEP(KESTRA_MD5_H, d, a, b, c, m[0], kSines[41], 11)
  KESTRA_MD5_STEP(KESTRA_MD5_H, c, d, a, b, m[3], kSines[42], 16)
  KESTRA_MD5_STEP(KESTRA_MD5_H, b, c, d, a, m[6], kSines[43], 23)
  KESTRA_MD5_STEP(KESTRA_MD5_H, a, b, c, d, m[9], kSines[44], 4)
  KESTRA_MD5_STEP(KESTRA_MD5_H, d, a, b, c, m[12], kSines[45], 11)
  KESTRA_MD5_STEP(KESTRA_MD5_H, c, d, a, b, m[15], kSines[46], 16)
  KESTRA_MD5_STEP(KESTRA_MD5_H, b, c, d, a, m[2], kSines[47], 23)
  KESTRA_MD5_STEP(KESTRA_MD5_I, a, b, c, d, m[0], kSines[48], 6)
  KESTRA_MD5_STEP(KESTRA_MD5_I, d, a, b, c, m[7], kSines[49], 10)
  KESTRA_MD5_STEP(KESTRA_MD5_I, c, d, a, b, m[14], kSines[50], 15)
  KESTRA_MD5_STEP(KESTRA_MD5_I, b, c, d, a, m[5], kSines[51], 21)
  KESTRA_MD5_STEP(KESTRA_MD5_I, a, b, c, d, m[12], kSines[52], 6)
  KESTRA_MD5_STEP(KESTRA_MD5_I, d, a, b, c, m[3], kSines[53], 10)
  KESTRA_MD5_STEP(KESTRA_MD5_I, c, d, a, b, m[10], kSines[54], 15)
  KESTRA_MD5_STEP(KESTRA_MD5_I, b, c, d, a, m[1], kSines[55], 21)
  KESTRA_MD5_STEP(KESTRA_MD5_I, a, b, c, d, m[8], kSines[56], 6)
  KESTRA_MD5_STEP(KESTRA_MD5_I, d, a, b, c, m[15], kSines[57], 10)
  KESTRA_MD5_STEP(KESTRA_MD5_I, c, d, a, b, m[6], kSines[58], 15)
  KESTRA_MD5_STEP(KESTRA_MD5_I, b, c, d, a, m[13], kSines[59], 21)
  KESTRA_MD5_STEP(KESTRA_MD5_I, a, b, c, d, m[4], kSines[60], 6)
  KESTRA_MD5_STEP(KESTRA_MD5_I, d, a, b, c, m[11], kSines[61], 10)
  KESTRA_MD5_STEP(KESTRA_MD5_I, c, d, a, b, m[2], kSines[62], 15)
  KESTRA_MD5_STEP(KESTRA_MD5_I, b, c, d, a, m[9], kSines[63], 21)
  m_state[0] += a;
  // Adding to the state from before the block chains it to all earlier blocks.
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
}

#undef KESTRA_MD5_STEP
#undef KESTRA_MD5_F
#undef KESTRA_MD5_GSTEP
#undef KESTRA_MD5_H
#undef KESTRA_MD5_I

void Md5Hasher::Update(const std::uint8_t* data, std::size_t size) {
  // The count modulo 64 is also the number of bytes waiting in m_buffer, so it must be read before
  // m_length grows.
  std::size_t used = static_cast<std::size_t>(m_length % 64);
  m_length += size;
  if (used) {
    // Tops up the pending block first. With 60 bytes waiting and 10 new ones, 4 complete the block
    // and 6 end up at the start of the buffer.
    const std::size_t take = std::min(size, 64 - used);
    std::memcpy(m_buffer.data() + used, data, take);
    data += take;
    size -= take;
    if (used + take < 64) return;
    Block(m_buffer.data());
  }
  for (; size >= 64; data += 64, size -= 64) Block(data);
  if (size) std::memcpy(m_buffer.data(), data, size);
}

std::string Md5Hasher::FinishHex() {
  // Taken before the padding, because Update adds the padding to m_length too.
  const std::uint64_t bits = m_length * 8;
  static const std::uint8_t kPad[64] = {0x80};
  const std::size_t used = static_cast<std::size_t>(m_length % 64);
  // Pads to 56 bytes modulo 64, leaving 8 for the length. 3 pending bytes get 53; 60 leave no
  // room, so 60 more run into a second block. The amount lies between 1 (55 pending) and 64 (56
  // pending), so the 0x80 byte is always included and kPad is long enough.
  Update(kPad, used < 56 ? 56 - used : 120 - used);
  std::uint8_t tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  // These 8 bytes complete the last block, so m_state is final after this call.
  Update(tail, 8);
  static const char kDigits[] = "0123456789abcdef";
  std::string hex(32, '0');
  for (int i = 0; i < 16; ++i) {
    // Each word is printed low byte first: 0x67452301 would come out as "01234567".
    const std::uint8_t byte = static_cast<std::uint8_t>(m_state[i / 4] >> (8 * (i % 4)));
    hex[i * 2] = kDigits[byte >> 4];
    hex[i * 2 + 1] = kDigits[byte & 15];
  }
  Reset();
  return hex;
}

std::string Md5Hasher::Hex(const std::uint8_t* data, std::size_t size) {
  Md5Hasher h;
  h.Update(data, size);
  return h.FinishHex();
}

}  // namespace engine
