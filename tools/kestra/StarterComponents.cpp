// The probe package's component (tests/data/host/probe-package): a boot probe that logs, runs a frame routine and quits.
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace kestra_host {

// Boot probe that shows a package's component gets its callbacks, runs a coroutine over frames and
// can end the run. Awake logs the greeting, then Start launches Tick, which logs once per tick and
// finally quits with code 0. With the defaults, 3 ticks of 10 awaited frames put 30 frame waits
// before the quit; a ticks value of 0 or less quits without waiting.
class StarterProbe : public engine::ScriptBehaviour {
 public:
  std::string greeting = "hello";
  int ticks = 3;
  int framesPerTick = 10;

  void Awake() override { engine::Debug::Log("starter: " + greeting + " from '" + gameObject()->name() + "'"); }
  void Start() override { StartCoroutine(Tick()); }

 private:
  engine::Routine Tick() {
    for (int i = 1; i <= ticks; ++i) {
      for (int f = 0; f < framesPerTick; ++f) co_await engine::NextFrame{};
      engine::Debug::Log("starter: tick " + std::to_string(i) + " at frame " + std::to_string(engine::Time::frameCount()));
    }
    engine::Debug::Log("starter: done, quitting");
    engine::Application::Quit(0);
  }
};

KESTRA_REGISTER_TYPE(StarterProbe, "Kestra.StarterProbe", "ScriptBehaviour") {
  type.Field("greeting", &StarterProbe::greeting)
      .Field("ticks", &StarterProbe::ticks)
      .Field("framesPerTick", &StarterProbe::framesPerTick);
}

}  // namespace kestra_host
