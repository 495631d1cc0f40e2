// Web requests complete on the player loop: the engine core polls them through the hook installed here.
#include "engine/core/Engine.h"
#include "engine/web/WebRequest.h"

namespace engine {

KESTRA_REGISTRATION_STEP {
  EngineModule web{"web"};
  web.frameStart = [] {
    if (WebRequests::ActiveCount() > 0) WebRequests::Poll();
  };
  Engine::AddModule(web);
}

}  // namespace engine
