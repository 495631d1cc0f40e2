#pragma once
// What the object model and the player loop need of the scene layer (engine/scene's SceneManager, which
// loads scenes): core reaches it through this interface, which the scene module installs from its
// registration call, so core does not link the layer above it.
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class Scene;

class SceneHost {
 public:
  virtual ~SceneHost() = default;
  virtual Scene* ActiveScene() const = 0;
  // An empty scene, made active when none is.
  virtual Scene* CreateScene(const std::string& name) = 0;
  virtual std::vector<Scene*> loadedScenes() const = 0;
  // The scene of the objects kept across loads ("DontDestroyOnLoad").
  virtual Scene* KeptScene() const = 0;
  virtual void MoveToDontDestroyOnLoad(GameObject* go) = 0;
  // Called by the player loop at the start of each frame.
  virtual void ProcessLoads() = 0;
  virtual void DestroyAllScenes() = 0;

  using Factory = std::unique_ptr<SceneHost> (*)();
  // The scene layer's maker, used by each Engine; the last one installed counts.
  static void Install(Factory factory);
  static Factory Installed();
};

}  // namespace engine
