/*
 * Runs the settings_face_test Lua cases and requires at least two of them.
 */
#include <gtest/gtest.h>

#include "support/LuaFixture.h"

namespace {

class SettingsBindingTest : public kestra_test::LuaTest {};

TEST_F(SettingsBindingTest, LuaCasesCoverLayersAndConnectionSettings) { EXPECT_GE(RunCases("settings_face_test"), 2); }

}  // namespace
