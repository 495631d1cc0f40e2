// Flyers and coins on the stepped clock: the flyer's events in order on arrival, target loss, stop and
// destruction, Enable on re-enabling; the coin's wait, rise, flight and removal.
#include "world/ActorFlyer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "support/EngineFixture.h"
#include "support/LogItemCapture.h"

namespace {

using engine::Vector3;
using Event = ActorFlyer::Event;

// Each frame is a tenth of a second here, so a flyer's step per frame is a tenth of its speed: 28
// units a second gives 2.8.
class FlyerTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    clock().set_step(0.1);
    Frames(1);
  }
  // The listener stays registered across flights, while BeginFly takes a callback per flight; the
  // prefixes "listener" and "flight" tell the two apart and show their order. The lambda holds
  // seen by reference, so the vector must outlive the events the flyer sends.
  ActorFlyer* Flyer(std::vector<std::string>& seen) {
    auto* go = engine::GameObject::Create("flyer");
    auto* f = go->AddComponent<ActorFlyer>();
    f->RegisterEvent([&seen](ActorFlyer*, Event e) { seen.push_back("listener " + Name(e)); });
    return f;
  }
  static std::string Name(Event e) { return e == Event::Enable ? "Enable" : e == Event::Arrive ? "Arrive" : "Stop"; }
};

TEST_F(FlyerTest, AFlightEndsWithStopThenArriveAndLosingTheTargetWithStopOnly) {
  std::vector<std::string> seen;
  ActorFlyer* f = Flyer(seen);
  seen.clear();
  auto* target = engine::GameObject::Create("target");
  // Frames end at 2.8, 5.6 and 8.4, which leaves 0.5 to go after the third.
  target->transform()->set_position({0, 0, 8.9f});
  f->SetTarget(target->transform());
  ASSERT_TRUE(f->BeginFly([&seen](Event e) { seen.push_back("flight " + Name(e)); }));
  Frames(1);
  EXPECT_NEAR(f->transform()->position().z, 2.8f, 1e-4) << "28 units a second";
  EXPECT_NEAR(f->transform()->forward().z, 1, 1e-4) << "facing the target";
  Frames(2);  // 8.4: within 1 unit, the next frame ends the flight
  EXPECT_TRUE(seen.empty());
  Frames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"listener Stop", "flight Stop", "listener Arrive", "flight Arrive"}));
  EXPECT_FALSE(f->flying());

  seen.clear();
  // A null callback replaces the one of the first flight. Were the old one kept, "flight Stop"
  // would show up below as well.
  ASSERT_TRUE(f->BeginFly(nullptr));
  engine::Object::DestroyImmediate(target);
  Frames(1);
  EXPECT_EQ(seen, std::vector<std::string>{"listener Stop"}) << "the target lost: Stop alone";

  kestra_test::ScopedLogItemCapture items;
  // The destroyed target counts as no target, so a new flight is refused and logged once.
  EXPECT_FALSE(f->BeginFly(nullptr));
  EXPECT_EQ(items->Count("ActorFlyer", Kestra::LogSeverity::Error, "BeginFlyer error!target is null"), 1);
}

TEST_F(FlyerTest, NearTargetsStopAndRemovalAndReEnabling) {
  std::vector<std::string> seen;
  ActorFlyer* f = Flyer(seen);
  auto* target = engine::GameObject::Create("target");
  target->transform()->set_position({0, 0, 0.5f});
  f->SetTarget(target->transform());
  f->BeginFly([&seen](Event e) { seen.push_back("flight " + Name(e)); });
  // Cleared after BeginFly, so the four events counted below come from the single frame: Stop and
  // Arrive, each to the listener and to the flight's callback.
  seen.clear();
  Frames(1);
  EXPECT_EQ(f->transform()->position(), Vector3(0, 0, 0)) << "within 1 unit: no move";
  EXPECT_EQ(seen.size(), 4u);

  seen.clear();
  f->gameObject()->SetActive(false);
  f->gameObject()->SetActive(true);
  EXPECT_EQ(seen, (std::vector<std::string>{"listener Enable", "flight Enable"})) << "the last flight's callback too";

  seen.clear();
  target->transform()->set_position({0, 0, 50});
  f->BeginFly(nullptr);
  f->StopFly();
  // The second call finds no flight running and must send nothing, hence one Stop in the record.
  f->StopFly();
  EXPECT_EQ(seen, std::vector<std::string>{"listener Stop"});
  seen.clear();
  f->BeginFly(nullptr);
  engine::Object::DestroyImmediate(f->gameObject());
  EXPECT_EQ(seen, std::vector<std::string>{"listener Stop"}) << "destroyed while flying";
}

TEST_F(FlyerTest, ACoinWaitsRisesFliesAndGoes) {
  auto* go = engine::GameObject::Create("coin");
  auto* coin = go->AddComponent<DorvFramework::FlyCoin>();
  // The reference turns false once the object is destroyed, which the loop below uses as its end
  // condition; the raw pointers must not be used after that.
  engine::Ref<engine::GameObject> alive(go);
  Frames(3);
  EXPECT_EQ(go->transform()->position(), Vector3(0, 0, 0)) << "no target: nothing advances";
  EXPECT_EQ(coin->start_pass_time, 0);

  auto* target = engine::GameObject::Create("purse");
  target->transform()->set_position({10, 5, 0});
  DorvFramework::FlyCoinFunction::SetTarget(coin, target);
  Frames(2);  // 0.1 then 0.2 waited: just over 0.1 s of frames
  EXPECT_EQ(go->transform()->position(), Vector3(0, 0, 0));
  Frames(1);
  EXPECT_NEAR(go->transform()->position().y, 1.5f, 1e-4) << "rising at 15 a second";
  // The height goes from 1.5 through 3 to 4.5; the frame after that switches the coin over to its
  // flight.
  Frames(2);  // 4.5: within 1 of the top (5)
  Frames(1);
  EXPECT_TRUE(coin->toTarget);
  // The bound of ten frames turns a coin that never arrives into a failed expectation instead of
  // an endless loop.
  for (int i = 0; i < 10 && alive; ++i) Frames(1);
  EXPECT_FALSE(alive) << "destroyed within 1 unit of the target";
  // A null coin must be accepted; the case passes when the call returns.
  DorvFramework::FlyCoinFunction::SetTarget(nullptr, target);
}

}  // namespace
