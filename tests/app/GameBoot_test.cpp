// The boot and game scenes of tests/data/gameboot, built into a package: the boot routine's order, its
// failure report, the splash logo, the game scene without the boot scene, restart and stop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameBootWorld.h"
#include "app/GameBoot.h"
#include "app/GameManager.h"
#include "core/AppSettings.h"
#include "assets/AssetManager.h"
#include "assets/StreamingAssets.h"
#include "core/Diagnostics.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/Application.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"
#include "engine/uikit/UIWidget.h"
#include "net/NetworkManager.h"
#include "render/ShaderHolder.h"
#include "script/LuaManager.h"
#include "support/AssetWorld.h"
#include "ui/meshui/MeshUI.h"

namespace {

using Velk::GameBoot;
using Velk::GameManager;

template <class T>
std::vector<T*> LiveComponents() {
  std::vector<engine::Scene*> scenes = engine::Engine::Get().scenes().loadedScenes();
  scenes.push_back(engine::SceneManager::DontDestroyOnLoadScene());
  std::vector<T*> out;
  for (engine::Scene* s : scenes)
    for (engine::GameObject* root : s->GetRootGameObjects())
      for (T* c : root->GetComponentsInChildren<T>(true)) out.push_back(c);
  return out;
}

using GameBootTest = kestra_test::GameBootWorld;

TEST_F(GameBootTest, BootRunsItsStepsInOrderAndReachesMain) {
  // A run before this one left its manifest and a bundle loaded: the boot disposes of both first.
  Boot();
  ASSERT_NE(Kestra::AssetManager::LoadBundleSync("lua/main"), nullptr);
  ASSERT_NE(engine::AssetBundle::FindLoaded("lua/main"), nullptr);

  eng().scenes().LoadNow("Boot", engine::LoadSceneMode::Single);
  ASSERT_STREQ(ActiveSceneName(), "Boot");

  // The frame at which each step was first seen (-1: not yet).
  enum Step { kShaderLookup, kPriority, kDisposed, kPreference, kManifest, kNoHashCheck, kGameScene, kMain, kSteps };
  std::vector<long long> seen(kSteps, -1);
  bool manifestDropped = false;
  auto observe = [&] {
    const long long frame = eng().frame();
    auto mark = [&](Step s, bool now) {
      if (now && seen[s] < 0) seen[s] = frame;
    };
    mark(kShaderLookup, static_cast<bool>(Pellux::MeshUIDrawCall::getShaderFunc));
    mark(kPriority, engine::Application::backgroundLoadingPriority == 4);
    mark(kDisposed, engine::AssetBundle::FindLoaded("lua/main") == nullptr);
    if (!Kestra::AssetManager::HasManifest()) manifestDropped = true;
    mark(kPreference, engine::PlayerPrefs::HasKey(GameBoot::kNewInterfaceActiveKey));
    mark(kManifest, manifestDropped && Kestra::AssetManager::HasManifest());
    mark(kNoHashCheck, Kestra::AssetManager::IgnoreHashCheck());
    mark(kGameScene, std::string(ActiveSceneName()) == "Game");
    mark(kMain, log_->Contains("main: first line"));
  };
  ASSERT_TRUE(FramesUntil([&] {
    observe();
    return seen[kMain] >= 0;
  }));

  for (int s = 0; s < kSteps; ++s) EXPECT_GE(seen[s], 0) << "step " << s;
  EXPECT_EQ(seen[kShaderLookup], seen[kPriority]);
  EXPECT_LE(seen[kPriority], seen[kDisposed]);
  EXPECT_LE(seen[kDisposed], seen[kPreference]);
  EXPECT_LT(seen[kPreference], seen[kManifest]) << "the manifest loads after the end-of-frame wait";
  EXPECT_LE(seen[kManifest], seen[kNoHashCheck]);
  EXPECT_LT(seen[kNoHashCheck], seen[kGameScene]);
  EXPECT_LE(seen[kGameScene], seen[kMain]);

  // The scene's value, not the game manager's default, stands: the boot wrote it first.
  EXPECT_EQ(engine::PlayerPrefs::GetInt(GameBoot::kNewInterfaceActiveKey, -1), 0);
  EXPECT_EQ(engine::Screen::sleepTimeout, engine::SleepTimeout::NeverSleep);
  // The mesh UI's shaders come from the "shaders" bundle now that the manifest is in.
  engine::Shader* text = Pellux::MeshUIDrawCall::FindShader(Pellux::MeshUIDrawCall::kTextShader);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->source, "text");
  EXPECT_FALSE(log_->Contains(GameBoot::kLevelError));
  EXPECT_EQ(log_->ErrorCount(), 0);
}

TEST_F(GameBootTest, LevelLoadFailureIsLoggedAndTheBootSceneStays) {
  struct Case {
    const char* bundle;
    const char* scene;
  };
  for (const Case& c : {Case{"scenes/none", "Game"}, Case{"scenes/game", "NoSuchScene"}}) {
    SCOPED_TRACE(std::string(c.bundle) + ":" + c.scene);
    log_->Clear();
    auto* go = engine::GameObject::Create("Boot");
    go->SetActive(false);
    auto* boot = go->AddComponent<GameBoot>();
    boot->bundleName = c.bundle;
    boot->sceneName = c.scene;
    go->SetActive(true);
    ASSERT_TRUE(FramesUntil([&] { return log_->Contains(GameBoot::kLevelError); }));
    Frames(10);
    std::vector<std::string> reports;
    for (auto& e : log_->entries())
      if (e.message.rfind(GameBoot::kLevelError, 0) == 0) {
        EXPECT_EQ(e.type, engine::LogType::Error);
        reports.push_back(e.message.substr(std::string(GameBoot::kLevelError).size()));
      }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0], "") << "the level wait's error follows the prefix";
    EXPECT_TRUE(static_cast<bool>(engine::Ref<engine::GameObject>(go))) << "the boot scene stays";
    EXPECT_EQ(GameManager::Singleton(), nullptr);
    engine::Object::Destroy(go);
    Frames(1);
  }
}

TEST_F(GameBootTest, LogoFromThePackageShowsOnTheSplashWidget) {
  eng().scenes().LoadNow("Boot", engine::LoadSceneMode::Single);
  engine::GameObject* widgetObject = engine::GameObject::Find(GameBoot::kLogoWidgetPath);
  ASSERT_NE(widgetObject, nullptr);
  auto* texture = dynamic_cast<engine::Texture2D*>(widgetObject->GetComponent<uikit::UITexture>()->mainTexture());
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 8);
  EXPECT_EQ(texture->height(), 4);
  // The logo's left half is red, its right half has no red; rows run from the bottom.
  EXPECT_EQ(texture->GetPixel(0, 0).r, 255);
  EXPECT_EQ(texture->GetPixel(7, 0).r, 0);
  EXPECT_EQ(texture->GetPixel(0, 3).g, 0);
}

TEST_F(GameBootTest, WithoutALogoTheSplashWidgetIsLeftAsItIs) {
  DropLogoFromPackage();
  eng().scenes().LoadNow("Boot", engine::LoadSceneMode::Single);
  engine::GameObject* widgetObject = engine::GameObject::Find(GameBoot::kLogoWidgetPath);
  ASSERT_NE(widgetObject, nullptr);
  EXPECT_EQ(widgetObject->GetComponent<uikit::UITexture>()->mainTexture(), nullptr);
  // The boot goes on without it.
  EXPECT_TRUE(MainRan());
}

// A boot scene without the splash widget warns only when the package holds a logo that goes unshown.
TEST_F(GameBootTest, WithoutTheSplashWidgetOnlyAnUnshownLogoWarns) {
  for (const bool withLogo : {true, false}) {
    SCOPED_TRACE(withLogo ? "with a logo" : "without a logo");
    if (!withLogo) DropLogoFromPackage();
    log_->Clear();
    auto* go = engine::GameObject::Create("Boot");
    go->SetActive(false);
    auto* boot = go->AddComponent<GameBoot>();
    boot->bundleName = "scenes/game";
    boot->sceneName = "Game";
    go->SetActive(true);
    EXPECT_EQ(log_->Contains("no texture widget at"), withLogo);
    EXPECT_EQ(log_->ErrorCount(), 0);
    engine::Object::Destroy(go);
    Frames(1);
  }
}

TEST_F(GameBootTest, GameSceneStartedWithoutTheBootSceneStoresNewInterfaceActive) {
  Boot();
  auto level = Kestra::AssetManager::LoadLevel("scenes/game", "Game", engine::LoadSceneMode::Single, true);
  ASSERT_TRUE(Wait(level));
  ASSERT_EQ(level->Error(), "");
  ASSERT_NE(GameManager::Singleton(), nullptr);
  EXPECT_TRUE(GameBoot::HasSetNewInterfaceFlag);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(GameBoot::kNewInterfaceActiveKey, -1), 1);
  EXPECT_TRUE(MainRan());
}

TEST_F(GameBootTest, RestartLeavesOneGameManagerAndKeepsTheOverlay) {
  eng().scenes().LoadNow("Boot", engine::LoadSceneMode::Single);
  ASSERT_TRUE(MainRan());
  engine::Ref<engine::GameObject> overlay = GameBoot::s_DiagnosticsSystem;
  ASSERT_TRUE(static_cast<bool>(overlay));
  ASSERT_EQ(LiveComponents<Kestra::DiagnosticsSystem>().size(), 1u);

  GameManager* first = GameManager::Singleton();
  ASSERT_NE(first, nullptr);
  engine::Ref<GameManager> oldManager(first);
  engine::Ref<Velk::LuaManager> oldLua(Velk::LuaManager::Singleton());
  engine::Ref<Velk::NetworkManager> oldNet(Velk::NetworkManager::Singleton());
  ASSERT_TRUE(oldLua && oldNet);

  first->Restart();
  EXPECT_TRUE(log_->Contains("main: OnMainRestart"));

  long long managerGone = -1, luaGone = -1, bootLoaded = -1;
  ASSERT_TRUE(FramesUntil([&] {
    const long long frame = eng().frame();
    EXPECT_LE(LiveComponents<GameManager>().size(), 1u) << "frame " << frame;
    if (!oldManager && managerGone < 0) {
      managerGone = frame;
      // The game manager closed the Lua state on its way out; its managers are still there.
      EXPECT_TRUE(oldLua);
      if (oldLua) {
        EXPECT_EQ(oldLua->lua, nullptr);
      }
    }
    if (!oldLua && luaGone < 0) luaGone = frame;
    if (bootLoaded < 0 && std::string(ActiveSceneName()) == "Boot") bootLoaded = frame;
    return log_->Count("main: first line") >= 2;
  }));
  EXPECT_EQ(managerGone, bootLoaded) << "the old manager is gone by the frame the boot scene is in";
  EXPECT_EQ(luaGone, managerGone + 1) << "its managers go one frame later";
  EXPECT_FALSE(oldNet);

  ASSERT_NE(GameManager::Singleton(), nullptr);
  EXPECT_NE(GameManager::Singleton(), first);
  EXPECT_EQ(LiveComponents<GameManager>().size(), 1u);
  EXPECT_EQ(LiveComponents<Velk::LuaManager>().size(), 1u);

  // The overlay of the first boot is the one held; the second boot's own overlay went.
  EXPECT_EQ(GameBoot::s_DiagnosticsSystem.Get(), overlay.Get());
  auto overlays = LiveComponents<Kestra::DiagnosticsSystem>();
  ASSERT_EQ(overlays.size(), 1u);
  EXPECT_EQ(overlays[0]->gameObject(), overlay.Get());
  EXPECT_EQ(Kestra::DiagnosticsSystem::Instance(), overlays[0]);
  // It still opens by its hot key.
  engine::Input::FeedKey("BackQuote", true);
  Frames(1);
  EXPECT_TRUE(overlays[0]->benchOpen);
  EXPECT_EQ(log_->ErrorCount(), 0);
}

// A script without "OnMainRestart" and "OnMainStop": the Lua state owner reports each missing function and
// the restart and the stop go on.
TEST_F(GameBootTest, RestartAndStopGoOnWithoutTheScriptHandlers) {
  eng().scenes().LoadNow("Boot", engine::LoadSceneMode::Single);
  ASSERT_TRUE(MainRan());
  Velk::LuaManager* lua = Velk::LuaManager::Singleton();
  ASSERT_TRUE(lua && lua->lua && lua->lua->DoString("OnMainRestart = nil; OnMainStop = nil"));
  log_->Clear();
  engine::Ref<GameManager> first(GameManager::Singleton());
  first->Restart();
  EXPECT_FALSE(log_->Contains("main: OnMainRestart"));
  EXPECT_GE(log_->Count("OnMainRestart"), 1) << "the missing function is reported";
  ASSERT_TRUE(MainRan(1)) << "the game came back after the restart";
  EXPECT_FALSE(first) << "the old game manager went";
  ASSERT_NE(GameManager::Singleton(), nullptr);

  lua = Velk::LuaManager::Singleton();
  ASSERT_TRUE(lua && lua->lua && lua->lua->DoString("OnMainStop = nil"));
  log_->Clear();
  GameManager::Singleton()->StopGame();
  EXPECT_GE(log_->Count("OnMainStop"), 1);
  EXPECT_FALSE(log_->Contains("main: OnMainStop"));
  EXPECT_TRUE(engine::Application::quitRequested()) << "the stop went on";
  log_->Clear();
}

// A game scene that lacks the resource manager, or the Lua manager: each is reported and nothing starts.
TEST_F(GameBootTest, AGameSceneWithoutItsManagersReportsThem) {
  engine::Scene* scene = eng().scenes().CreateScene("Bare");
  engine::SceneManager::SetActiveScene(scene);
  auto* go = engine::GameObject::Create("GameManager");
  GameManager* gm = go->AddComponent<GameManager>();
  Frames(2);
  EXPECT_EQ(log_->Count("GameManager::Init error!there is no resource manager in the game scene"), 1);
  EXPECT_FALSE(log_->Contains("main: first line"));
  ASSERT_EQ(Velk::LuaManager::Singleton(), nullptr);
  gm->OnResourceInited();  // as the resource manager's completion would call it
  EXPECT_EQ(log_->Count("GameManager::OnResourceInited error!there is no Lua manager in the game scene"), 1);
  log_->Clear();
  engine::Object::Destroy(go);
  Frames(2);
}

// The developer helper answers the overlay object that the boot keeps, to C++ and to the scripts.
TEST_F(GameBootTest, DevHelperAnswersTheDiagnosticsObjectTheBootKeeps) {
  EXPECT_EQ(Velk::DevHelper::GetiagnosticsSystemObj(), nullptr) << "nothing booted yet";
  eng().scenes().LoadNow("Boot", engine::LoadSceneMode::Single);
  ASSERT_TRUE(MainRan());
  engine::GameObject* overlay = GameBoot::s_DiagnosticsSystem.Get();
  ASSERT_NE(overlay, nullptr);
  ASSERT_NE(overlay->GetComponent<Kestra::DiagnosticsSystem>(), nullptr);
  EXPECT_EQ(Velk::DevHelper::GetiagnosticsSystemObj(), overlay);
  Velk::LuaManager* lua = Velk::LuaManager::Singleton();
  ASSERT_NE(lua, nullptr);
  ASSERT_TRUE(lua->lua && lua->lua->DoString(
      "local o = Velk.DevHelper.GetiagnosticsSystemObj()\n"
      "Velk.Util.Log('diagnostics object: ' .. o.name .. ' ' .. tostring(o:GetComponent('Kestra.DiagnosticsSystem') ~= nil))"));
  EXPECT_TRUE(log_->Contains("diagnostics object: " + overlay->name() + " true"));
  EXPECT_EQ(log_->ErrorCount(), 0);
}

TEST_F(GameBootTest, StopGameCallsOnMainStopAndQuits) {
  eng().scenes().LoadNow("Boot", engine::LoadSceneMode::Single);
  ASSERT_TRUE(MainRan());
  ASSERT_FALSE(engine::Application::quitRequested());
  GameManager::Singleton()->StopGame();
  EXPECT_TRUE(log_->Contains("main: OnMainStop"));
  EXPECT_TRUE(engine::Application::quitRequested());
}

}  // namespace
