/*
 * Checks how a draw call picks its shader in two steps: ShaderNameFor maps a source material to a
 * name, and FindShader resolves that name. The second step asks the function in getShaderFunc when
 * one is installed, otherwise the engine's own search. That function is static state shared by all
 * draw calls, so the fixture resets it after each test.
 */
#include "ui/meshui/MeshUI.h"

#include <gtest/gtest.h>

#include "support/EngineFixture.h"

namespace {

using Pellux::MeshUI;
using Pellux::MeshUIDrawCall;

class MeshUIShaderTest : public kestra_test::EngineTest {
 protected:
  void TearDown() override {
    // The lambdas installed below capture locals of the test body by reference, so one left in
    // place would refer to dead variables in a later test.
    MeshUIDrawCall::getShaderFunc = nullptr;
    shaders_.clear();
    EngineTest::TearDown();
  }
  // Creating and naming a shader is enough for the engine's search to find it, for as long as
  // shaders_ keeps it alive.
  engine::Shader* MakeShader(const std::string& name) {
    shaders_.push_back(std::make_unique<engine::Shader>());
    shaders_.back()->set_name(name);
    return shaders_.back().get();
  }
  std::vector<std::unique_ptr<engine::Shader>> shaders_;
};

// The engine's font shader gets the mesh UI's text shader, every other source the normal one.
TEST_F(MeshUIShaderTest, ShaderNameForASourceMaterial) {
  engine::Material font(MakeShader("GUI/Text Shader"));
  engine::Material sprite(MakeShader("Unlit/Transparent"));
  engine::Material bare;
  EXPECT_EQ(MeshUIDrawCall::ShaderNameFor(&font), "Pellux/MeshUIText");
  EXPECT_EQ(MeshUIDrawCall::ShaderNameFor(&sprite), "Pellux/MeshUINormal");
  EXPECT_EQ(MeshUIDrawCall::ShaderNameFor(&bare), "Pellux/MeshUINormal");
  EXPECT_EQ(MeshUIDrawCall::ShaderNameFor(nullptr), "Pellux/MeshUINormal");
}

// The installed lookup answers every name, replacing any earlier one; without one the engine's search by
// name does.
TEST_F(MeshUIShaderTest, LookupIsInstalledClassWide) {
  engine::Shader* loadedText = MakeShader("Pellux/MeshUIText");
  EXPECT_FALSE(MeshUIDrawCall::getShaderFunc);
  EXPECT_EQ(MeshUIDrawCall::FindShader("Pellux/MeshUIText"), loadedText);
  EXPECT_EQ(MeshUIDrawCall::FindShader("Pellux/MeshUINormal"), nullptr);

  engine::Shader* held = MakeShader("held");
  std::vector<std::string> asked;
  MeshUI::SetShaderGetFunc([&](const std::string& name) {
    asked.push_back(name);
    return held;
  });
  // A loaded shader of this name exists, yet the installed lookup wins.
  EXPECT_EQ(MeshUIDrawCall::FindShader("Pellux/MeshUIText"), held);
  EXPECT_EQ(MeshUIDrawCall::FindShader("Pellux/MeshUINormal"), held);
  EXPECT_EQ(asked, (std::vector<std::string>{"Pellux/MeshUIText", "Pellux/MeshUINormal"}));

  int second = 0;
  MeshUI::SetShaderGetFunc([&](const std::string&) -> engine::Shader* {
    ++second;
    return nullptr;
  });
  EXPECT_EQ(MeshUIDrawCall::FindShader("Pellux/MeshUIText"), nullptr) << "the lookup's answer, no fallback";
  EXPECT_EQ(second, 1);
  // Still two names: the replaced lookup is no longer asked.
  EXPECT_EQ(asked.size(), 2u);

  // Installing null removes the lookup and brings the engine's search back.
  MeshUI::SetShaderGetFunc(nullptr);
  EXPECT_EQ(MeshUIDrawCall::FindShader("Pellux/MeshUIText"), loadedText);
  shaders_.clear();
  EXPECT_EQ(MeshUIDrawCall::FindShader("Pellux/MeshUIText"), nullptr) << "a freed shader is not found";
}

}  // namespace
