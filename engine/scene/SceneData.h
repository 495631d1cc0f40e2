#pragma once
// The scene and object-template file format (docs/scene-format.md). A document is JSON; its objects are
// built inactive to the lifecycle, their fields set, references resolved, then woken together.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Serialization.h"

namespace engine {

class GameObject;
class Scene;

// How deep objects may nest in a scene or template ("children" in "children"), the top object being level 1.
// A deeper document is refused whole: the engine walks object trees recursively.
constexpr int kMaxObjectDepth = 256;

struct SceneDocument {
  std::string name;
  std::string file;  // for messages
  Json json;
  // The navigation data built for the scene (docs/bundle-format.md); null for none.
  std::shared_ptr<const std::vector<uint8_t>> navigation;
};

struct BuildResult {
  std::vector<GameObject*> roots;
  std::vector<std::string> errors;  // one per bad object or field; the rest was built
  std::vector<std::string> errorPointers;  // for each error, the JSON pointer of the value at fault ("" for none)
};

// Parses a document from text; false with a message naming the file when it does not parse.
bool ParseSceneDocument(const std::string& text, const std::string& file, SceneDocument& out, std::string& error);

// Builds the objects of a scene document ("objects": [...]) or a template ("root": {...}) into scene,
// under parent when given. Errors are logged and returned; the rest loads. Lifecycle runs when wake is set.
BuildResult BuildObjects(const SceneDocument& doc, Scene* scene, GameObject* parent, bool wake,
                         FieldReader::AssetResolver assets = {});

// Writes an object tree as a template document ({"root": {...}}); references inside the tree become local ids.
Json SerializeTree(const GameObject* root, FieldWriter* writer = nullptr);

// Copies an object tree with its components' fields, remapping references inside the copy; the copy is
// named name + "(Clone)" and placed under parent, or at the root of parent-less original's scene.
GameObject* InstantiateTree(const GameObject* original, GameObject* parent = nullptr, bool worldPositionStays = false);

// How asset references are read and written; set by the asset layer.
void SetAssetHooks(FieldReader::AssetResolver resolver,
                   std::function<bool(const Object*, std::string& bundle, std::string& asset)> namer);
const FieldReader::AssetResolver& DefaultAssetResolver();

// The engine's Instantiate: copies an object (or the object of a component).
GameObject* Instantiate(const GameObject* original);
GameObject* Instantiate(const GameObject* original, class Transform* parent, bool worldPositionStays = false);
GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation);

}  // namespace engine
