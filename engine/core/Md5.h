#pragma once
// MD5 digests: incremental, so a download can be hashed chunk by chunk while it arrives, or in one go.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

class Md5Hasher {
 public:
  Md5Hasher() { Reset(); }
  void Reset();
  void Update(const std::uint8_t* data, std::size_t size);
  // The digest as 32 lower-case hex digits; the hasher starts over afterwards.
  std::string FinishHex();

  static std::string Hex(const std::uint8_t* data, std::size_t size);

 private:
  void Block(const std::uint8_t* block);

  std::array<std::uint32_t, 4> m_state{};
  std::array<std::uint8_t, 64> m_buffer{};
  std::uint64_t m_length = 0;  // bytes fed so far
};

}  // namespace engine

namespace engine {

// The MD5 digest of the bytes as 32 lower-case hex digits.
inline std::string Md5Hex(const std::uint8_t* data, std::size_t size) { return Md5Hasher::Hex(data, size); }

}  // namespace engine
