/*
 * Draws from one xorshift stream shared by the whole process; InitState restarts it, so a seed
 * fixes the numbers that follow.
 */
#include "engine/core/Random.h"

#include <ctime>

namespace engine {

namespace {
struct State {
  uint32_t x, y, z, w;
};
State Seeded(uint32_t seed) {
  // The stream's four words from the seed by the usual multiplicative spread.
  State s;
  s.x = seed;
  // The + 1 keeps seed 0 from giving an all-zero state, which would yield zeros forever.
  s.y = s.x * 1812433253u + 1;
  s.z = s.y * 1812433253u + 1;
  s.w = s.z * 1812433253u + 1;
  return s;
}
State& S() {
  static State s = Seeded(static_cast<uint32_t>(std::time(nullptr)));
  return s;
}
uint32_t Next() {
  State& s = S();
  uint32_t t = s.x ^ (s.x << 11);
  s.x = s.y;
  s.y = s.z;
  s.z = s.w;
  s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
  return s.w;
}
}  // namespace

void Random::InitState(int seed) { S() = Seeded(static_cast<uint32_t>(seed)); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Computed in 64 bits, since the span can exceed int. Range(-2, 3) has span 5 and gives -2 to 2.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(minInclusive + static_cast<int64_t>(Next() % span));
}

// 23 bits fit a float exactly; both 0 and 1 can occur.
float Random::value() { return static_cast<float>(Next() & 0x7FFFFF) / static_cast<float>(0x7FFFFF); }

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * value();
}

}  // namespace engine
