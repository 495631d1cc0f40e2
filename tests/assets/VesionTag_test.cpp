/*
 * Checks that the static tag list matches tags exactly, case included, and that C++ and Lua work
 * on the same list.
 */
#include "assets/VesionTag.h"

#include <gtest/gtest.h>

#include "support/LuaFixture.h"

namespace {

class VesionTagTest : public kestra_test::LuaTest {
 protected:
  void TearDown() override {
    Velk::VesionTag::vesionTag = saved_;
    LuaTest::TearDown();
  }
  // Copied when the fixture object is made, before the test body can replace the list. The list is
  // static, so without putting it back in TearDown later tests would see the script's two tags.
  std::vector<std::string> saved_ = Velk::VesionTag::vesionTag;
};

// The list as built, asked exactly, read and replaced from a script.
TEST_F(VesionTagTest, ScriptsReadAskAndReplaceTheList) {
  EXPECT_EQ(Velk::VesionTag::vesionTag.size(), 13u);
  EXPECT_TRUE(Velk::VesionTag::HasTag("TelvoUser"));
  EXPECT_FALSE(Velk::VesionTag::HasTag("telvouser"));
  EXPECT_FALSE(Velk::VesionTag::HasTag(""));
  Run(R"(
    local V = Velk.VesionTag
    local tags = V.vesionTag
    assert(#tags == 13 and tags[1] == "DynamicDiagnostics" and tags[8] == "ObjPoolImportantLoad"
           and tags[13] == "BottomRevision")
    assert(V.HasTag("TelvoUser") == true and V.HasTag("TELVOUSER") == false)
    V.vesionTag = {"Netobs", "NewThing"}
    assert(V.HasTag("NewThing") and not V.HasTag("TelvoUser") and #V.vesionTag == 2)
  )");
  EXPECT_EQ(Velk::VesionTag::vesionTag, (std::vector<std::string>{"Netobs", "NewThing"}));
}

}  // namespace
