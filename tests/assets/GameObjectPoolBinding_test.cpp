// The game pool's script face driven from real Lua.
#include <gtest/gtest.h>

#include "PoolWorld.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaState.h"
#include "support/ScriptState.h"

namespace {

// Drives a live pool through Lua chunks. The base fixture builds the asset world, then SetUp adds
// a pool and a script state. Each test runs a chunk that starts asynchronous calls, polls Lua
// globals until the callbacks have filled them, then runs a second chunk of Lua asserts and checks
// the pool's counts from C++. Values shared between chunks must be globals, because a chunk's
// locals end with it.
class GameObjectPoolLuaThreads : public kestra_test::PoolWorld {
 protected:
  void SetUp() override {
    PoolWorld::SetUp();
    pool_ = MakePool();
    lua_ = std::make_unique<kestra_test::ScriptState>();
  }
  void TearDown() override {
    // gtest destroys the fixture's members only after TearDown, so without this call the script
    // state would still be open while the base takes its world down.
    lua_->Close();
    PoolWorld::TearDown();
  }
  void Lua(const std::string& code) {
    // Drops earlier entries, so the loop below judges only what this chunk logs.
    log_->Clear();
    // EXPECT does not leave the helper, so after a failed chunk the loop still reports the logged
    // errors.
    EXPECT_TRUE(lua_->state().DoString(code, "=pool_test")) << code;
    for (auto& e : log_->entries())
      if (e.type == engine::LogType::Error || e.type == engine::LogType::Exception) ADD_FAILURE() << e.message;
  }
  bool RunUntilLua(const std::string& expression) {
    // The expression is evaluated apart from the chunks, so it can read globals but not their
    // locals.
    return RunUntil([&] { return lua_->IsTrue(expression); });
  }

  // Borrowed: the fixture never deletes it.
  Velk::GameObjectPool* pool_ = nullptr;
  std::unique_ptr<kestra_test::ScriptState> lua_;
};

// By path, by bundle and asset name, by identity: registration callbacks, asynchronous and synchronous gets,
// release and reuse, strategies made in the script, and the error and null answers.
TEST_F(GameObjectPoolLuaThreads, ScriptsDriveThePoolByEveryKey) {
  // The callback for the missing unit stores a comparison, not the object: assigning nil would
  // leave the field absent and the wait below could never end. Any string is true in Lua, so an
  // error text ends the wait whatever it says.
  Lua(R"(
    F = Velk.GameObjectPoolFunction
    answers = {}
    F.RegisterPoolByPath("Units/Orc", function(err) answers.byPath = err end, 0)
    F.RegisterPoolByAssetBundleName("pools/units", "Rock", function(err) answers.byName = err end)
    F.RegisterPoolByAssetId(Kestra.AssetID.New("pools/units", "Nobody"), function(err) answers.failed = err end)
    F.GetByAssetBundleNameSmart("pools/units", "Orc", function(obj) answers.smart = obj end)
    F.GetByPathSmart("Units/Missing", function(obj) answers.missing = (obj == nil) end)
    F.RegisterPoolByPath("Units/Orc", nil, 1)
  )");
  ASSERT_TRUE(RunUntilLua("answers.byPath and answers.byName and answers.failed and answers.smart and answers.missing"));
  // Units/Orc was registered twice, so it takes two unregistrations to bring its count to 0, and
  // the third strategy argument, 0, then ends it at once. Rock has one registration and needs one.
  Lua(R"(
    assert(answers.byPath == "" and answers.byName == "", answers.byPath)
    assert(answers.failed == "PoolObj Loaded failed!AssetID=pools/units: Nobody", answers.failed)
    local orc = answers.smart
    assert(orc.name == "Orc" and orc.activeSelf)
    F.Release(orc)
    assert(not orc.activeSelf)
    assert(F.GetByAssetBundleName("pools/units", "Orc") == orc, "the same instance again")
    local id = Kestra.AssetID.New("pools/units", "Rock")
    assert(id.BundleName == "pools/units" and id:ToString() == "pools/units: Rock" and not id.IsEmpty)
    local holder = GameObject.New("Holder")
    local rock = F.GetByAssetIdWithParent(id, holder)
    assert(rock.name == "Rock" and rock.transform.parent == holder.transform)
    assert(F.GetByPath("Units/Orc").name == "Orc", "by path, from its own bundle")
    assert(F.GetByPathWithParent("Units/Orc", holder).transform.parent == holder.transform)
    assert(F.GetByAssetId(Kestra.AssetID.New("pools/units", "Unknown")) == nil and F.GetByAssetId(nil) == nil)

    local s = Velk.GameObjectPool.PoolStrategy.New(0, 0, 0)
    assert(s.CacheReleaseTime == 0 and s.CacheMinCount == 0 and s.PoolReleaseTime == 0)
    F.SetPoolStrategyByAssetId(id, s)
    F.Release(rock)
    assert(IsNull(rock) or not rock.activeSelf)
    F.UnregisterPoolByAssetBundleName("pools/units", "Rock")
    assert(F.GetByAssetId(id) == nil, "the pool ended at once under its new strategy")
    F.SetPoolStrategyByPath("Units/Orc", Velk.GameObjectPool.PoolStrategy.New(0, -1, 0))
    F.UnregisterPoolByPath("Units/Orc")
    F.UnregisterPoolByPath("Units/Orc")
    assert(F.GetByPath("Units/Orc") == nil)
    F.SetPoolStrategyByAssetBundleName("pools/units", "Nobody", nil)
    F.UnregisterPoolByAssetId(Kestra.AssetID.New("pools/units", "Nobody"))
    F.LoadResident()
  )");
  // No frame runs after the chunk, so the pools it ended must be gone already. The one left was
  // never registered, and its template's strategy keeps it for 30 seconds.
  ASSERT_EQ(pool_->PoolCount(), 1u) << "only the pool of the smart get, counting down";
  EXPECT_EQ(pool_->FindPool(Unit("Orc"))->RefCount(), 0);
  EXPECT_EQ(pool_->WaitCount(), 0u);
}

// Pools keyed by a scene object, the pool's own methods, and nil where an object is expected.
TEST_F(GameObjectPoolLuaThreads, ScriptsPoolSceneObjectsAndCallThePoolItself) {
  // When b is released, a is already idle and the new strategy allows one idle instance without a
  // sweep, so b finds the cache full. The assert accepts b either destroyed or merely inactive.
  Lua(R"(
    F = Velk.GameObjectPoolFunction
    local tpl = GameObject.New("Spark")
    F.RegisterPoolByGameObject(tpl)
    local a = F.GetByGameObject(tpl)
    assert(a.name == "Spark" and a ~= tpl)
    local holder = GameObject.New("Holder")
    local b = F.GetByGameObjectWithParent(a, holder)
    assert(b.transform.parent == holder.transform, "an instance finds its pool too")
    F.Release(a)
    F.SetPoolStrategyByGameObject(tpl, Velk.GameObjectPool.PoolStrategy.New(0, 1, 0))
    F.Release(b)
    assert(IsNull(b) or not b.activeSelf)
    F.RegisterPoolByGameObject(nil)
    F.UnregisterPoolByGameObject(nil)
    F.SetPoolStrategyByGameObject(nil, nil)
    F.Release(nil)
    assert(F.GetByGameObject(nil) == nil and F.GetByGameObjectWithParent(nil, holder) == nil)
    F.UnregisterPoolByGameObject(tpl)
    assert(F.GetByGameObject(tpl) == nil)

    local pool = Velk.GameObjectPool.Singleton()
    assert(pool.poolParent == pool.transform)
    local id = Kestra.AssetID.New("pools/units", "Orc")
    pool:RegisterPool(id, false, function(err) registered = err end)
    pool:Get(id, function(obj) later = obj end, true)
  )");
  // A failed get would leave later nil, so it shows up here as a wait that never comes true.
  ASSERT_TRUE(RunUntilLua("registered ~= nil and later ~= nil"));
  // The pcall catches the error raised for the wrong argument type, so the chunk goes on and can
  // check that the message names the expected type.
  Lua(R"(
    local pool = Velk.GameObjectPool.Singleton()
    local id = Kestra.AssetID.New("pools/units", "Orc")
    assert(registered == "" and later.name == "Orc")
    pool:Release(later)
    assert(pool:Get(id, nil) == later)
    local tpl = GameObject.New("Bolt")
    pool:RegisterPool(tpl)
    local bolt = pool:Get(tpl, nil)
    assert(bolt.name == "Bolt")
    pool:SetPoolStrategy(id, Velk.GameObjectPool.PoolStrategy.New(0, 0, 0))
    pool:UnregisterPool(id)
    assert(pool:Get(id, nil) == nil)
    pool:UnregisterPool(tpl)
    pool:LoadResident()
    local ok, err = pcall(function() return F.GetByAssetId("not an id") end)
    assert(not ok and err:find("Kestra.AssetID"), err)
  )");
  // Orc ends through its zero release time, Spark likewise, and Bolt because it never had a
  // strategy.
  EXPECT_EQ(pool_->PoolCount(), 0u);
}

}  // namespace
