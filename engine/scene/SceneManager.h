#pragma once
// Scene loading. Built-in scenes are JSON files in the package folder, listed in "BuildSettings.json";
// other sources (bundles) register a SceneSource. LoadScene takes effect at the start of the next frame;
// LoadSceneAsync completes over frames and waits for allowSceneActivation. A single load destroys every
// object except those kept across loads (the "DontDestroyOnLoad" scene).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/SceneHost.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneData.h"

namespace engine {

enum class LoadSceneMode { Single = 0, Additive = 1 };

class SceneLoadOperation : public AsyncOperation {
 public:
  std::string sceneName;
  LoadSceneMode mode = LoadSceneMode::Single;
  std::string error;  // empty on success
  Scene* scene = nullptr;
};

// Supplies scene documents by name (the package's built-in scenes, or scenes inside loaded bundles).
struct SceneSource {
  std::string label;
  // Returns the scene's data, or nullopt when this source does not have it.
  std::function<std::optional<SceneDocument>(const std::string& nameOrPath)> find;
};

class SceneManager : public SceneHost {
 public:
  SceneManager();
  ~SceneManager() override;

  // One built-in scene of "BuildSettings.json": its name and its path inside the package folder.
  struct BuildScene {
    std::string name;
    std::string path;
  };
  // Reads the text of "BuildSettings.json"; false with a reason when it does not parse or has no
  // "scenes" list. Entries of the wrong kind are left out.
  static bool ParseBuildSettings(const std::string& text, std::vector<BuildScene>& out, std::string& error);

  // Reads "BuildSettings.json" of the package folder; false (logged) when it is missing or broken.
  bool LoadBuildSettings(const std::string& packageFolder);
  const std::vector<std::string>& buildScenes() const { return buildScenes_; }

  static Scene* GetActiveScene();
  static bool SetActiveScene(Scene* s);
  static Scene* GetSceneByName(const std::string& name);
  static Scene* GetSceneAt(int index);
  static int sceneCount();
  static Scene* DontDestroyOnLoadScene();

  // Queues the load for the start of the next frame. False (logged) when no source has the scene.
  static bool LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
  static bool LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  // Null (logged) when no source has the scene.
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name,
                                                            LoadSceneMode mode = LoadSceneMode::Single);
  static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene* scene);
  // Loads at once (the host's first scene, tests).
  Scene* LoadNow(const std::string& name, LoadSceneMode mode, std::string* error = nullptr);
  Scene* LoadDocumentNow(const SceneDocument& doc, LoadSceneMode mode);

  int AddSource(SceneSource source);  // later sources are asked first
  void RemoveSource(int id);
  bool HasScene(const std::string& name) const;

  // An empty scene, made active when none is.
  Scene* CreateScene(const std::string& name) override;
  void MoveToDontDestroyOnLoad(GameObject* go) override;

  // Called by the player loop at the start of each frame.
  void ProcessLoads() override;
  std::vector<Scene*> loadedScenes() const override;
  // Counts every load and unload of a scene by any scene manager, so that what is kept per loaded scene
  // (the navigation meshes) knows when to look at the list again.
  static uint64_t sceneListVersion();
  // Fires after a scene finished loading (its objects woke).
  int AddLoadedHandler(std::function<void(Scene*, LoadSceneMode)> h);
  void DestroyAllScenes() override;
  Scene* ActiveScene() const override { return active_; }
  Scene* KeptScene() const override { return dontDestroy_.get(); }

 private:
  std::optional<SceneDocument> FindDocument(const std::string& name) const;
  Scene* Instantiate(const SceneDocument& doc, LoadSceneMode mode);
  void UnloadNow(Scene* s);

  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Scene> dontDestroy_;
  Scene* active_ = nullptr;
  std::vector<std::pair<int, SceneSource>> sources_;
  std::vector<std::string> buildScenes_;
  std::string packageFolder_;
  int nextHandle_ = 1;
  int nextSourceId_ = 1;
  struct Pending {
    std::shared_ptr<SceneLoadOperation> op;
    SceneDocument doc;
    int framesLeft;
  };
  std::vector<Pending> pending_;
  std::vector<std::pair<Scene*, std::shared_ptr<AsyncOperation>>> unloads_;
  std::vector<std::pair<int, std::function<void(Scene*, LoadSceneMode)>>> loadedHandlers_;
};

}  // namespace engine
