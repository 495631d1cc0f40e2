#pragma once
// Vectors compared component by component within a tolerance, with a word on what was compared.
#include <gtest/gtest.h>

#include <string>

#include "engine/math/Math.h"

namespace kestra_test {

inline void ExpectNear(engine::Vector3 a, engine::Vector3 b, const std::string& what, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

}  // namespace kestra_test
