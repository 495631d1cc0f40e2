/*
 * Finds scene documents by name, turns them into live scenes and tears those down again, keeping
 * one list of loaded scenes plus a separate scene whose objects outlive scene changes. Sources are
 * asked for a document, and the public load calls queue it. ProcessLoads later carries out the
 * queued unloads, then builds the loads that are ready through Instantiate. LoadNow and
 * LoadDocumentNow go to Instantiate directly. The static calls reach the manager through the
 * current engine and return null, false or zero when there is none.
 */
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonText.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
constexpr const char* kBuildSettings = "BuildSettings.json";
constexpr int kAsyncLoadFrames = 2;  // frames an asynchronous load takes before it can activate

SceneManager* Mgr() { return Engine::Current() ? &Engine::Get().scenes() : nullptr; }

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// Reduces a path or file name to a bare scene name: "Scenes/Level1.scene.json" becomes "Level1".
// At most one suffix is cut, so ".scene.json" must be tried before ".json", which would leave
// "Level1.scene". A name that consists of the suffix alone is kept whole.
std::string SceneNameOf(const std::string& nameOrPath) {
  std::filesystem::path p(nameOrPath);
  std::string stem = p.filename().string();
  for (const char* ext : {".scene.json", ".json", ".scene"}) {
    std::string e(ext);
    if (stem.size() > e.size() && stem.compare(stem.size() - e.size(), e.size(), e) == 0) {
      stem.resize(stem.size() - e.size());
      break;
    }
  }
  return stem;
}
}  // namespace

namespace {
// Shared by the whole process and raised in UnloadNow, Instantiate and DestroyAllScenes. Accesses
// that read it relaxed learn only that the number changed; they get no ordering with the scene
// data itself.
std::atomic<uint64_t> g_sceneListVersion{0};
}  // namespace

uint64_t SceneManager::sceneListVersion() { return g_sceneListVersion.load(std::memory_order_relaxed); }

// This scene has handle and build index -1 and is never put in scenes_, so sceneCount, GetSceneAt
// and the unloading done by a Single load pass it by.
SceneManager::SceneManager() { dontDestroy_ = std::make_unique<Scene>(-1, "DontDestroyOnLoad", "", -1); dontDestroy_->loaded_ = true; }

SceneManager::~SceneManager() { DestroyAllScenes(); }

// Accepts either a string or an object with a string "path" for each entry; entries of another
// shape are skipped without an error. Build indices therefore count accepted entries only: in
// ["A", 5, "B"], B gets index 1.
bool SceneManager::ParseBuildSettings(const std::string& text, std::vector<BuildScene>& out, std::string& error) {
  out.clear();
  Json j;
  JsonTextError e;
  if (!ParseJsonText(text, j, &e)) {
    error = "does not parse: " + e.Text();
    return false;
  }
  auto scenes = j.is_object() ? j.find("scenes") : j.end();
  if (!j.is_object() || scenes == j.end() || !scenes->is_array()) {
    error = "has no \"scenes\" list";
    return false;
  }
  for (auto& s : *scenes) {
    if (s.is_string()) {
      std::string name = SceneNameOf(s.get<std::string>());
      out.push_back({name, "Scenes/" + name + ".scene.json"});
    } else if (auto path = s.is_object() ? s.find("path") : s.end(); s.is_object() && path != s.end() && path->is_string()) {
      auto name = s.find("name");
      out.push_back({name != s.end() && name->is_string() ? name->get<std::string>() : SceneNameOf(path->get<std::string>()),
                     path->get<std::string>()});
    }
  }
  return true;
}

// The folder is stored and the build list emptied before anything is read, so a failed call leaves
// no build scenes. On success the list is filled and a source is registered that reads scene files
// on demand.
bool SceneManager::LoadBuildSettings(const std::string& packageFolder) {
  packageFolder_ = packageFolder;
  buildScenes_.clear();
  std::string text;
  std::string file = packageFolder + "/" + kBuildSettings;
  if (!ReadFile(file, text)) {
    Debug::LogError("SceneManager: no build settings at " + file);
    return false;
  }
  std::vector<BuildScene> entries;
  std::string error;
  if (!ParseBuildSettings(text, entries, error)) {
    Debug::LogError("SceneManager: " + file + " " + error);
    return false;
  }
  for (auto& e : entries) buildScenes_.push_back(e.name);
  std::string folder = packageFolder;
  // The lambda owns copies of the folder and entries, because it is called long after this
  // function has returned.
  AddSource({"package", [folder, entries](const std::string& nameOrPath) -> std::optional<SceneDocument> {
               for (auto& [name, rel] : entries) {
                 // An entry matches by its name, its relative path, or the bare name of what was
                 // asked for, so "Other/Level1.json" also finds the entry "Level1". The first
                 // match decides: if its file can't be read or parsed, later entries are not
                 // tried.
                 if (name != nameOrPath && rel != nameOrPath && SceneNameOf(nameOrPath) != name) continue;
                 std::string path = folder + "/" + rel;
                 std::string text;
                 if (!ReadFile(path, text)) {
                   Debug::LogError("SceneManager: scene file missing: " + path);
                   return std::nullopt;
                 }
                 SceneDocument doc;
                 std::string err;
                 if (!ParseSceneDocument(text, path, doc, err)) {
                   Debug::LogError(err);
                   return std::nullopt;
                 }
                 // The name from the build list replaces the one in the file, since Instantiate
                 // finds the build index by comparing this name with buildScenes_.
                 doc.name = name;
                 return doc;
               }
               return std::nullopt;
             }});
  return true;
}

Scene* SceneManager::GetActiveScene() {
  SceneManager* m = Mgr();
  return m ? m->active_ : nullptr;
}

bool SceneManager::SetActiveScene(Scene* s) {
  SceneManager* m = Mgr();
  if (!m || !s || !s->isLoaded() || s == m->dontDestroy_.get()) return false;
  m->active_ = s;
  return true;
}

// Additive loads can leave several scenes with the same name; the earliest one in the list is
// returned.
Scene* SceneManager::GetSceneByName(const std::string& name) {
  SceneManager* m = Mgr();
  if (!m) return nullptr;
  for (auto& s : m->scenes_)
    if (s->name() == name && s->isLoaded()) return s.get();
  return nullptr;
}

// The index is a position in the list of loaded scenes, not a build index, and it shifts down when
// an earlier scene is unloaded.
Scene* SceneManager::GetSceneAt(int index) {
  SceneManager* m = Mgr();
  if (!m || index < 0 || index >= static_cast<int>(m->scenes_.size())) return nullptr;
  return m->scenes_[index].get();
}

int SceneManager::sceneCount() {
  SceneManager* m = Mgr();
  return m ? static_cast<int>(m->scenes_.size()) : 0;
}

Scene* SceneManager::DontDestroyOnLoadScene() {
  SceneManager* m = Mgr();
  return m ? m->dontDestroy_.get() : nullptr;
}

int SceneManager::AddSource(SceneSource source) {
  int id = nextSourceId_++;
  sources_.emplace_back(id, std::move(source));
  return id;
}

void SceneManager::RemoveSource(int id) {
  std::erase_if(sources_, [&](auto& p) { return p.first == id; });
}

// Searches from the newest source to the oldest, so a source added later overrides earlier ones
// for the same name. A source that returns nothing passes the search on.
std::optional<SceneDocument> SceneManager::FindDocument(const std::string& name) const {
  for (auto it = sources_.rbegin(); it != sources_.rend(); ++it)
    if (auto doc = it->second.find(name)) return doc;
  return std::nullopt;
}

// Costs as much as fetching the document: the package source reads and parses the whole file to
// answer.
bool SceneManager::HasScene(const std::string& name) const { return FindDocument(name).has_value(); }

namespace {
void LogMissingScene(const std::string& name) {
  Debug::LogError("Scene '" + name +
                  "' couldn't be loaded because it has not been added to the build settings or the bundle that holds it "
                  "has not been loaded.");
}
}  // namespace

// The document is found and parsed here, but its objects are built in ProcessLoads. True means
// queued, and the current scenes are still in place when this returns.
bool SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
  SceneManager* m = Mgr();
  if (!m) return false;
  auto doc = m->FindDocument(name);
  if (!doc) {
    LogMissingScene(name);
    return false;
  }
  auto op = std::make_shared<SceneLoadOperation>();
  op->sceneName = doc->name.empty() ? name : doc->name;
  op->mode = mode;
  m->pending_.push_back({op, std::move(*doc), 0});
  return true;
}

bool SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
  SceneManager* m = Mgr();
  if (!m || buildIndex < 0 || buildIndex >= static_cast<int>(m->buildScenes_.size())) {
    Debug::LogError("SceneManager: no scene at build index " + std::to_string(buildIndex));
    return false;
  }
  return LoadScene(m->buildScenes_[buildIndex], mode);
}

// With kAsyncLoadFrames at 2, the first ProcessLoads call lowers the count to 1 and reports 0.5,
// the second reaches 0 and reports 0.9, and the third builds the scene if activation is allowed.
std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
  SceneManager* m = Mgr();
  if (!m) return nullptr;
  auto doc = m->FindDocument(name);
  if (!doc) {
    LogMissingScene(name);
    return nullptr;
  }
  auto op = std::make_shared<SceneLoadOperation>();
  op->sceneName = doc->name.empty() ? name : doc->name;
  op->mode = mode;
  m->pending_.push_back({op, std::move(*doc), kAsyncLoadFrames});
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene* scene) {
  SceneManager* m = Mgr();
  if (!m || !scene || !scene->isLoaded() || scene == m->dontDestroy_.get()) return nullptr;
  auto op = std::make_shared<AsyncOperation>();
  m->unloads_.emplace_back(scene, op);
  return op;
}

Scene* SceneManager::CreateScene(const std::string& name) {
  scenes_.push_back(std::make_unique<Scene>(nextHandle_++, name, "", -1));
  Scene* s = scenes_.back().get();
  s->loaded_ = true;
  if (!active_) active_ = s;
  return s;
}

// Moves ownership of a root object from its scene to the persistent one. go must not be null; an
// object with no scene, or already there, is left alone.
void SceneManager::MoveToDontDestroyOnLoad(GameObject* go) {
  if (go->Parent()) {
    Debug::LogWarning("DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.");
    return;
  }
  Scene* from = go->scene();
  if (!from || from == dontDestroy_.get()) return;
  auto owned = from->ReleaseRoot(go);
  if (owned) dontDestroy_->AdoptRoot(std::move(owned));
}

// Objects are destroyed while the scene is still listed and marked loaded. Erasing it from scenes_
// frees it, so s must not be used afterwards. If it was the active scene, the first remaining one
// takes over.
void SceneManager::UnloadNow(Scene* s) {
  ++g_sceneListVersion;
  s->DestroyAll();
  s->loaded_ = false;
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& p) { return p.get() == s; });
  if (active_ == s) active_ = nullptr;
  if (it != scenes_.end()) scenes_.erase(it);
  if (!active_ && !scenes_.empty()) active_ = scenes_.front().get();
}

Scene* SceneManager::Instantiate(const SceneDocument& doc, LoadSceneMode mode) {
  if (mode == LoadSceneMode::Single) {
    // UnloadNow erases from scenes_, so the loop runs over a separate list of pointers.
    std::vector<Scene*> old;
    for (auto& s : scenes_) old.push_back(s.get());
    for (Scene* s : old) UnloadNow(s);
    Time::s.levelLoadTime = Time::s.time;
  }
  // Stays -1 for a scene outside the build list; if a name is listed twice, the last position is
  // used.
  int index = -1;
  for (size_t i = 0; i < buildScenes_.size(); ++i)
    if (buildScenes_[i] == doc.name) index = static_cast<int>(i);
  scenes_.push_back(std::make_unique<Scene>(nextHandle_++, doc.name, doc.file, index));
  Scene* s = scenes_.back().get();
  s->loaded_ = true;
  s->navigation_ = doc.navigation;
  ++g_sceneListVersion;  // before the objects wake, so that their Awake finds the scene's navigation mesh
  // Set before BuildObjects wakes the objects, so code run on waking already sees the new scene as
  // active.
  if (mode == LoadSceneMode::Single || !active_) active_ = s;
  BuildObjects(doc, s, nullptr, true);
  // Runs over a copy, so a handler that registers another one doesn't disturb the loop; the new
  // handler is first called for the next scene.
  for (auto& entry : std::vector(loadedHandlers_)) {
    auto& handler = entry.second;
    Engine::Get().Guard([&] { handler(s, mode); });
  }
  return s;
}

Scene* SceneManager::LoadNow(const std::string& name, LoadSceneMode mode, std::string* error) {
  auto doc = FindDocument(name);
  if (!doc) {
    LogMissingScene(name);
    if (error) *error = "scene '" + name + "' not found";
    return nullptr;
  }
  if (doc->name.empty()) doc->name = name;
  return Instantiate(*doc, mode);
}

Scene* SceneManager::LoadDocumentNow(const SceneDocument& doc, LoadSceneMode mode) { return Instantiate(doc, mode); }

// Unloads go first, so a scene queued for removal is gone before new ones are built.
void SceneManager::ProcessLoads() {
  if (!unloads_.empty()) {
    // The queue is emptied before any object is destroyed, so an unload requested during
    // destruction waits for the next call.
    auto unloads = std::move(unloads_);
    unloads_.clear();
    for (auto& entry : unloads) {
      Scene* scene = entry.first;
      // An earlier entry may already have removed this scene, for example when it was queued
      // twice. The pointer is only compared here, and the operation completes either way.
      bool present = std::any_of(scenes_.begin(), scenes_.end(), [&](auto& p) { return p.get() == scene; });
      if (present) UnloadNow(scene);
      entry.second->Complete();
    }
  }
  if (pending_.empty()) return;
  // Loads queued while these run wait for the next frame.
  auto pending = std::move(pending_);
  pending_.clear();
  std::vector<Pending> keep;
  for (auto& p : pending) {
    if (p.framesLeft > 0) {
      p.framesLeft--;
      p.op->SetProgress(p.framesLeft == 0 ? 0.9f : 0.5f);
      keep.push_back(std::move(p));
      continue;
    }
    // The time has run out but activation is held back: the entry stays queued at 0.9 and is
    // checked again on each call.
    if (!p.op->allowSceneActivation) {
      p.op->SetProgress(0.9f);
      keep.push_back(std::move(p));
      continue;
    }
    p.op->scene = Instantiate(p.doc, p.op->mode);
    p.op->Complete();
  }
  for (auto& k : keep) pending_.push_back(std::move(k));
}

std::vector<Scene*> SceneManager::loadedScenes() const {
  std::vector<Scene*> out;
  for (auto& s : scenes_)
    if (s->isLoaded()) out.push_back(s.get());
  return out;
}

// Handler ids come from the same counter as source ids, so the two kinds never share a number.
int SceneManager::AddLoadedHandler(std::function<void(Scene*, LoadSceneMode)> h) {
  int id = nextSourceId_++;
  loadedHandlers_.emplace_back(id, std::move(h));
  return id;
}

// Objects in all the scenes are destroyed before any Scene is freed, so the other scenes still
// exist while destruction code runs. The persistent scene is emptied but kept, and queued loads
// are dropped.
void SceneManager::DestroyAllScenes() {
  std::vector<Scene*> all;
  for (auto& s : scenes_) all.push_back(s.get());
  for (Scene* s : all) s->DestroyAll();
  if (dontDestroy_) dontDestroy_->DestroyAll();
  scenes_.clear();
  ++g_sceneListVersion;
  active_ = nullptr;
  pending_.clear();
}

}  // namespace engine
