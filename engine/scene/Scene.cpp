/*
 * Owns a scene's root objects and passes that ownership in and out as objects become roots or stop
 * being roots. AdoptRoot and ReleaseRoot keep an object's scene pointer in step with the list.
 */
#include "engine/scene/Scene.h"

#include <algorithm>
#include <iterator>

#include "engine/core/GameObject.h"

namespace engine {

Scene::Scene(int handle, std::string name, std::string path, int buildIndex)
    : handle_(handle), name_(std::move(name)), path_(std::move(path)), buildIndex_(buildIndex) {}

// Cleared by hand so that the roots are destroyed while the scene's other members still exist.
Scene::~Scene() { roots_.clear(); }

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  out.reserve(roots_.size());
  for (auto& r : roots_)
    if (r->IsAlive()) out.push_back(r.get());
  return out;
}

void Scene::AdoptRoot(std::unique_ptr<GameObject> go) {
  go->scene_ = this;
  roots_.push_back(std::move(go));
}

std::unique_ptr<GameObject> Scene::ReleaseRoot(GameObject* go) {
  // From the back: an object the builder just made and now moves under its parent is the last root.
  auto rit = std::find_if(roots_.rbegin(), roots_.rend(), [&](auto& p) { return p.get() == go; });
  if (rit == roots_.rend()) return nullptr;
  // A reverse iterator's base() is one past its element, hence the step first: for the last root
  // it gives end() - 1.
  auto it = std::next(rit).base();
  std::unique_ptr<GameObject> out = std::move(*it);
  roots_.erase(it);
  out->scene_ = nullptr;
  return out;
}

void Scene::DestroyAll() {
  // References are gathered first because destroying a root may change roots_ or take another root
  // with it; those already gone are skipped.
  std::vector<Ref<GameObject>> roots;
  for (auto& r : roots_) roots.emplace_back(r.get());
  for (auto& r : roots)
    if (r) Object::DestroyImmediate(r.Get());
  roots_.clear();
}

}  // namespace engine
