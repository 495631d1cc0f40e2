#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ChildList.h"

namespace engine {

class GameObject;

// A loaded scene owns its root objects, in order.
class Scene {
 public:
  Scene(int handle, std::string name, std::string path, int buildIndex);
  ~Scene();

  int handle() const { return handle_; }
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  int buildIndex() const { return buildIndex_; }
  bool isLoaded() const { return loaded_; }
  bool IsValid() const { return true; }
  int rootCount() const { return static_cast<int>(roots_.size()); }
  std::vector<GameObject*> GetRootGameObjects() const;
  // The navigation data that came with the scene; null for none.
  const std::shared_ptr<const std::vector<uint8_t>>& navigationData() const { return navigation_; }

  // Moves an object (already detached from any parent) in as a root.
  void AdoptRoot(std::unique_ptr<GameObject> go);
  std::unique_ptr<GameObject> ReleaseRoot(GameObject* go);
  // Destroys every root object (their callbacks run).
  void DestroyAll();

 private:
  friend class SceneManager;
  friend class GameObject;
  friend class Transform;
  int handle_;
  std::string name_;
  std::string path_;
  int buildIndex_;
  bool loaded_ = false;
  ChildList roots_;
  std::shared_ptr<const std::vector<uint8_t>> navigation_;
};

}  // namespace engine
