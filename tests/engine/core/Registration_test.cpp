// This program links the engine's core and the few modules its tests use, and its main registers only
// those: what a module's registration call brings is its own types and its dependencies', no more.
#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace {

TEST(ModuleRegistration, HoldsTheLinkedModulesTypesOnly) {
  auto& registry = engine::TypeRegistry::Get();
  const engine::TypeInfo* transform = registry.Of<engine::Transform>();
  ASSERT_NE(transform, nullptr);
  EXPECT_EQ(transform->name, "Transform");
  EXPECT_TRUE(transform->IsSubclassOf("Component"));
  EXPECT_NE(registry.Find("BoxCollider"), nullptr) << "physics, which the scene layer links";
  EXPECT_EQ(registry.Find("Velk.GameBoot"), nullptr) << "a framework type in a program that does not link it";
  EXPECT_EQ(registry.Find("Camera"), nullptr) << "the render module is not linked here";
  EXPECT_EQ(registry.Find("Animator"), nullptr) << "nor the animation module";
}

}  // namespace
