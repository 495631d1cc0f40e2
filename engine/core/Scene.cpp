/*
 * Hands root objects in and out of a scene's ownership, setting the object's scene pointer on
 * adoption and clearing it on release.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <iterator>

#include "engine/core/GameObject.h"

namespace engine {

Scene::Scene(int handle, std::string name, std::string path, int buildIndex)
    : handle_(handle), name_(std::move(name)), path_(std::move(path)), buildIndex_(buildIndex) {}

Scene::~Scene() { roots_.clear(); }

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  out.reserve(roots_.size());
  // A root that is no longer alive may still be listed, so the result can be shorter than
  // rootCount().
  for (auto& r : roots_.items())
    if (r->IsAlive()) out.push_back(r.get());
  return out;
}

void Scene::AdoptRoot(std::unique_ptr<GameObject> go) {
  go->scene_ = this;
  roots_.push_back(std::move(go));
}

std::unique_ptr<GameObject> Scene::ReleaseRoot(GameObject* go) {
  std::unique_ptr<GameObject> out = roots_.take(go);
  // Not a root of this scene: go keeps its scene_.
  if (!out) return nullptr;
  out->scene_ = nullptr;
  return out;
}

void Scene::DestroyAll() {
  // Callbacks may change roots_ or destroy other roots, so the loop walks a copy and skips each
  // Ref that has become empty.
  std::vector<Ref<GameObject>> roots;
  for (auto& r : roots_.items()) roots.emplace_back(r.get());
  for (auto& r : roots)
    if (r) Object::DestroyImmediate(r.Get());
  // Also drops roots added since the copy was taken.
  roots_.clear();
}

}  // namespace engine
