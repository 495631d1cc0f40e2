#pragma once
// The game scene's component. Velk::GameManager starts the resource manager, then the Lua state and the
// script "main". The scripts call it to restart (back to the boot scene) or to stop. When it goes away it
// unloads the network manager, closes the Lua state and, a frame later, destroys the manager objects of
// the game scene that it lists.
#include <vector>

#include "core/Singleton.h"
#include "engine/core/GameObject.h"

namespace Velk {

class GameManager : public GameSingleton<GameManager> {
 public:
  static constexpr const char* kBootSceneName = "Boot";

  // The game scene's manager objects, destroyed a frame after this one.
  std::vector<engine::Ref<engine::GameObject>> managers;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void Init();
  void OnResourceInited();
  void Restart();
  void StopGame();
};

}  // namespace Velk
