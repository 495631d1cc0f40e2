#include "support/LuaFixture.h"

#include "engine/core/TypeRegistry.h"
#include "engine/lua/LuaClass.h"

namespace lua_test {

int Tracked::live = 0;
float Gadget::scale = 1.0f;

KESTRA_REGISTER_TYPE(Gadget, "Tests.Gadget", "MonoBehaviour") {}

void BindGadget(lua_State* L) {
  using engine::LuaClass;
  LuaClass<Gadget>(L, "Tests.Gadget")
      .Base<engine::MonoBehaviour>()
      .Method("Add", &Gadget::Add)
      .Method("Describe", static_cast<std::string (Gadget::*)(int)>(&Gadget::Describe))
      .Method("Describe", static_cast<std::string (Gadget::*)(const std::string&)>(&Gadget::Describe))
      .Method("Describe", static_cast<std::string (Gadget::*)(engine::Vector3)>(&Gadget::Describe))
      .Method("Describe", static_cast<std::string (Gadget::*)(int, int)>(&Gadget::Describe))
      .Method("Scale", &Gadget::Scale)
      .Method("Brighter", &Gadget::Brighter)
      .Method("Fire", &Gadget::Fire)
      .Method("Apply", &Gadget::Apply)
      .Method("Throw", &Gadget::Throw)
      .Method("TakeTracked", &Gadget::TakeTracked)
      .Method("Self", &Gadget::Self)
      .Method("Bytes", &Gadget::Bytes)
      .Method("ByteCount", &Gadget::ByteCount)
      .Method("Numbers", &Gadget::Numbers)
      .Method("Sum", &Gadget::Sum)
      .Method("Table", &Gadget::Table)
      .Field("count", &Gadget::count)
      .Field("offset", &Gadget::offset)
      .Field("tint", &Gadget::tint)
      .Field("onHit", &Gadget::onHit)
      .Field("transform", &Gadget::transform)
      .Property("mode", &Gadget::GetMode, &Gadget::SetMode)
      .StaticProperty("scale", &Gadget::GetScale, &Gadget::SetScale)
      .StaticMethod("Twice", &Gadget::Twice);
  engine::LuaEnum<Gadget::Mode>(L, "Tests.Gadget.Mode")
      .Value("Off", Gadget::Mode::Off)
      .Value("Slow", Gadget::Mode::Slow)
      .Value("Fast", Gadget::Mode::Fast);
}

}  // namespace lua_test

#include "engine/lua/LuaBinder.h"

namespace kestra_test {

void LuaTest::SetUp() {
  EngineTest::SetUp();
  engine::Debug::SetConsoleOutput(false);
  refsAtStart_ = engine::LuaState::LiveReferenceCount();
  unbalancedAtStart_ = engine::LuaUnbalancedCount();
  reader_ = std::make_unique<engine::LuaFileReader>();
  reader_->AddSearchPath(std::string(KESTRA_TEST_DATA) + "/lua");
  state_ = std::make_unique<engine::LuaState>();
  ASSERT_NE(state_->L(), nullptr);
  engine::LuaBinder::BindAll(state_->L());
  lua_test::BindGadget(state_->L());
  state_->Start();
}

void LuaTest::TearDown() {
  state_.reset();
  reader_.reset();
  EXPECT_EQ(engine::LuaState::LiveReferenceCount(), refsAtStart_) << "a function reference outlived its holder";
  EXPECT_EQ(engine::LuaUnbalancedCount(), unbalancedAtStart_) << "a binding left the stack unbalanced";
  EngineTest::TearDown();
}

void LuaTest::Run(const std::string& code) {
  log_->Clear();
  bool ok = state_->DoString(code, "=test");
  EXPECT_TRUE(ok) << code;
  for (auto& e : log_->entries())
    if (e.type == engine::LogType::Error) ADD_FAILURE() << e.message;
}

}  // namespace kestra_test
