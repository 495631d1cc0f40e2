// The engine test world of programs that link the engine's assets module.
#include "engine/assets/AssetBundle.h"
#include "support/EngineFixture.h"

namespace kestra_test {
namespace {

// Loaded bundles are process-wide: a test that leaves one open must not hand it to the next.
[[maybe_unused]] const int kUnloadBundles =
    EngineTest::AddWorldSteps(nullptr, [] { engine::AssetBundle::UnloadAllAssetBundles(true); });

}  // namespace
}  // namespace kestra_test
