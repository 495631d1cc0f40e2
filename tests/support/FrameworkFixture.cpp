// The engine test world of the framework's programs.
#include "core/Scheduler.h"
#include "support/EngineFixture.h"

namespace kestra_test {
namespace {

// The host does the same right after it makes the engine.
[[maybe_unused]] const int kScheduler = EngineTest::AddWorldSteps([] { Kestra::Scheduler::CreateAtStart(); }, nullptr);

}  // namespace
}  // namespace kestra_test
