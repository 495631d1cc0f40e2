#pragma once
// Vectors compared within 1e-3, as positions and angles come out of rotations.
#include <gtest/gtest.h>

#include "engine/math/Math.h"

namespace kestra_test {

inline void ExpectNear(engine::Vector3 got, engine::Vector3 want, const char* what) {
  EXPECT_LT(glm::distance(got, want), 1e-3f)
      << what << ": " << engine::math::ToString(got) << " != " << engine::math::ToString(want);
}

}  // namespace kestra_test
