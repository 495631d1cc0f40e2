#pragma once
// The boot and game scenes of tests/data/gameboot, built into a package, with frame helpers for the boot.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/GameBoot.h"
#include "assets/StreamingAssets.h"
#include "engine/core/Application.h"
#include "engine/scene/SceneManager.h"
#include "render/ShaderHolder.h"
#include "support/AssetWorld.h"
#include "ui/meshui/MeshUI.h"

namespace kestra_test {

using Velk::GameBoot;

class GameBootWorld : public AssetWorld {
 protected:
  std::string BuildFile() const override { return std::string(KESTRA_TEST_DATA) + "/gameboot/build.json"; }

  void SetUp() override {
    AssetWorld::SetUp();
    GameBoot::HasSetNewInterfaceFlag = false;
    GameBoot::s_DiagnosticsSystem.Reset();
    Pellux::MeshUI::SetShaderGetFunc(nullptr);
    Velk::ShaderHolder::Singleton().Clean();
    engine::PlayerPrefs::DeleteAll();
    engine::Application::backgroundLoadingPriority = 2;
    Kestra::AssetManager::SetIgnoreHashCheck(false);
    ASSERT_TRUE(eng().scenes().LoadBuildSettings(dir_->path() + "/package"));
  }

  void TearDown() override {
    Pellux::MeshUI::SetShaderGetFunc(nullptr);
    Velk::ShaderHolder::Singleton().Clean();
    AssetWorld::TearDown();
  }

  // Runs frames until done (at most limit frames); false when it never came.
  bool FramesUntil(const std::function<bool()>& done, int limit = 300) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }

  bool MainRan(int times = 1) {
    return FramesUntil([&] { return log_->Count("main: first line") >= times; });
  }

  static const char* ActiveSceneName() {
    engine::Scene* s = engine::SceneManager::GetActiveScene();
    return s ? s->name().c_str() : "";
  }

  // Makes the package lose its logo: the path map no longer lists it.
  void DropLogoFromPackage() {
    const std::string mapFile = dir_->path() + "/package/StreamAssetsFile.txt";
    std::ifstream in(mapFile);
    nlohmann::json map = nlohmann::json::parse(in);
    in.close();
    auto& keys = map["_pathMapKeys"];
    auto& values = map["_pathMapValues"];
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] != GameBoot::kLogoPath) continue;
      keys.erase(i);
      values.erase(i);
      break;
    }
    std::ofstream(mapFile, std::ios::trunc) << map.dump();
    Kestra::StreamingAssets::Reset();
  }
};

}  // namespace kestra_test
