// Both audio managers driven from Lua: tests/data/lua/audio_face_test.lua, on items made here.
#include <gtest/gtest.h>

#include "audio/AudioManager.h"
#include "audio/KestraAudioManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/lua/LuaValue.h"
#include "support/LuaFixture.h"

namespace {

// The script gets plain pointers to items that this fixture owns, so the order of the tear-down
// matters. The globals are cleared and collected first, then the manager goes with its listeners,
// then the Lua fixture is torn down, and only after that are the items freed.
class AudioFaceTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    engine::Debug::SetConsoleOutput(false);
    clip_ = engine::AudioClip::Create("blip", 10000, 1, 1000);
    for (const char* name : {"Blip", "Gong"}) {
      auto item = std::make_unique<Kestra::AudioItem>();
      item->set_name(name);
      Kestra::AudioSubItem sub;
      // Both items point at the same clip without owning it; clip_ keeps it alive for them.
      sub.audioClip = clip_.get();
      sub.weight = 2;
      sub.fadeOutTime = 0.5f;
      item->subItems.push_back(sub);
      item->delay = 0.25f;
      items_.push_back(std::move(item));
    }
    manager_ = engine::GameObject::Create("AudioManager")->AddComponent<Velk::AudioManager>();
    Global("audio_blip", items_[0].get());
    Global("audio_gong", items_[1].get());
  }
  void TearDown() override {
    lua_State* L = state_->L();
    for (const char* name : {"audio_blip", "audio_gong"}) {
      lua_pushnil(L);
      lua_setglobal(L, name);
    }
    // Collects at once what the cleared globals held, while the items still exist.
    lua_gc(L, LUA_GCCOLLECT, 0);
    // The switch events hold script functions until the manager goes.
    if (manager_) engine::Object::DestroyImmediate(manager_->gameObject());
    LuaTest::TearDown();
    items_.clear();
  }
  template <class T>
  void Global(const char* name, T* value) {
    engine::LuaValue<T*>::Push(state_->L(), value);
    lua_setglobal(state_->L(), name);
  }
  std::shared_ptr<engine::AudioClip> clip_;
  std::vector<std::unique_ptr<Kestra::AudioItem>> items_;
  Velk::AudioManager* manager_ = nullptr;
};

TEST_F(AudioFaceTest, LuaCasesDriveBothManagers) {
  // The callback runs one frame whenever the script runner calls it. The expected number belongs
  // to the script, so adding or removing a case there means changing it here.
  EXPECT_EQ(RunCases("audio_face_test", [&](const std::string&) { Frames(1); }), 5);
}

}  // namespace
