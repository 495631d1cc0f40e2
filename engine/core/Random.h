#pragma once
// The engine's random numbers: one process-wide xorshift128 stream, main thread only.
#include <cstdint>

namespace engine {

class Random {
 public:
  static void InitState(int seed);
  // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // A float in [minInclusive, maxInclusive].
  static float Range(float minInclusive, float maxInclusive);
  // A float in [0, 1].
  static float value();
};

}  // namespace engine
