/*
 * Checks that the spinner turns its object about a local axis at a speed given as seconds per full
 * turn. Each case builds an object, runs one second of frames and compares the result with a
 * computed rotation.
 */
#include "script/RoundRotation.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "support/EngineFixture.h"

namespace {

using DorvFramework::RoundRotation;
using engine::Vector3;
using Axis = RoundRotation::Axis;

class RoundRotationTest : public kestra_test::EngineTest {};

// One second of frames of 0.25 s; the spinner's object starts turned 90 degrees about X, so "its own axis"
// differs from the world's.
TEST_F(RoundRotationTest, TurnsByFrameTimeAboutItsOwnAxis) {
  clock().set_step(0.25);
  Frames(1);  // frames from here on are 0.25 s each
  struct Case {
    // Seconds for a full turn, so 3 gives 360 / 3 = 120 degrees per second; 0 means no turning.
    float during;
    bool invert;
    Axis axis;
    float degreesPerSecond;
  } cases[] = {{3, false, Axis::Y, 120}, {3, true, Axis::Y, -120}, {2, false, Axis::X, 180},
               {4, true, Axis::Z, -90}, {0, false, Axis::Y, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.during + (c.invert ? 100 : 0) + static_cast<int>(c.axis) * 1000);
    auto* go = engine::GameObject::Create("Spinner");
    const engine::Quaternion start = engine::math::Euler(90, 0, 0);
    go->transform()->set_localRotation(start);
    auto* spin = go->AddComponent<RoundRotation>();
    spin->during = c.during;
    spin->invert = c.invert;
    spin->axis = c.axis;
    Frames(4);
    Vector3 local = c.axis == Axis::X ? Vector3{1, 0, 0} : c.axis == Axis::Y ? Vector3{0, 1, 0} : Vector3{0, 0, 1};
    // Multiplying on the right applies the turn in the object's own frame.
    engine::Quaternion want = start * engine::math::AngleAxis(c.degreesPerSecond, local);
    // A quaternion and its negative describe the same rotation, hence the absolute value.
    EXPECT_GT(std::abs(glm::dot(go->transform()->localRotation(), want)), 1 - 1e-5f)
        << engine::math::ToString(go->transform()->localRotation());
    engine::Object::DestroyImmediate(go);
  }
}

}  // namespace
