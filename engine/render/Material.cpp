/*
 * Keeps a process-wide list of the shaders that exist and looks up the values a material has been
 * given. Each shader adds itself on construction and removes itself on destruction, under the one
 * mutex that the search by name also takes. The material getters read maps filled by the inline
 * setters and answer a fixed default for a name that was never set.
 */
#include "engine/render/Material.h"

#include <algorithm>
#include <mutex>

#include "engine/core/Serialization.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {
// Every shader alive, in the order they were made; bundles may load on other threads.
struct LoadedShaders {
  std::mutex mutex;
  std::vector<Shader*> all;
};
LoadedShaders& Loaded() {
  static LoadedShaders* loaded = new LoadedShaders();  // outlives shaders freed at exit
  return *loaded;
}
}  // namespace

Shader::Shader() {
  auto& l = Loaded();
  std::lock_guard lock(l.mutex);
  l.all.push_back(this);
}

Shader::~Shader() {
  auto& l = Loaded();
  std::lock_guard lock(l.mutex);
  // remove shifts the later entries down without reordering them, so Find still meets the oldest
  // shader first.
  l.all.erase(std::remove(l.all.begin(), l.all.end(), this), l.all.end());
}

Shader* Shader::Find(const std::string& name) {
  auto& l = Loaded();
  std::lock_guard lock(l.mutex);
  for (Shader* s : l.all)
    if (s->IsAlive() && s->name() == name) return s;
  return nullptr;
}

// Looks up with find, not operator[], which would insert the name and make HasProperty true after
// a mere read.
float Material::GetFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}
Color Material::GetColor(const std::string& name) const {
  auto it = colors_.find(name);
  return it == colors_.end() ? Color::white() : it->second;
}
Texture* Material::GetTexture(const std::string& name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second.Get();
}
Vector2 Material::GetTextureOffset(const std::string& name) const {
  auto it = textureTransforms_.find(name);
  return it == textureTransforms_.end() ? Vector2(0, 0) : it->second.offset;
}
Vector2 Material::GetTextureScale(const std::string& name) const {
  auto it = textureTransforms_.find(name);
  return it == textureTransforms_.end() ? Vector2(1, 1) : it->second.scale;
}
// A texture set to null still counts, since SetTexture stores an entry for it; a texture offset or
// scale alone does not.
bool Material::HasProperty(const std::string& name) const {
  return floats_.count(name) || colors_.count(name) || textures_.count(name);
}

KESTRA_REGISTER_TYPE(Shader, "Shader", "Object") {}
KESTRA_REGISTER_TYPE(Material, "Material", "Object") {
  type.Methods({"SetFloat", "GetFloat", "SetColor", "GetColor", "SetTexture", "GetTexture", "EnableKeyword",
                "DisableKeyword", "IsKeywordEnabled", "HasProperty", "SetTextureOffset", "GetTextureOffset",
                "SetTextureScale", "GetTextureScale"});
  type.Members({"mainTextureOffset", "mainTextureScale"});
}

}  // namespace engine
