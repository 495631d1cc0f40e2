#pragma once
// Shaders and materials: what the render pass records of a draw. Nothing is compiled or drawn.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class Shader : public Object {
 public:
  Shader();
  ~Shader() override;
  // The engine's search of shaders by name: the first loaded shader of that name still alive, or null.
  static Shader* Find(const std::string& name);

  std::string source;
  int renderQueue = 2000;
  std::vector<std::string> properties;
  std::vector<std::string> keywords;
};

class Material : public Object {
 public:
  Material() = default;
  explicit Material(Shader* s) : shader(s) {}
  // A copy of other: its name, shader, queue, properties, textures and keywords.
  explicit Material(const Material& other) : Object(other.name()) { CopyPropertiesFrom(other); }
  Ref<Shader> shader;
  int renderQueue = -1;  // -1: the shader's

  void SetFloat(const std::string& name, float v) { floats_[name] = v; }
  float GetFloat(const std::string& name) const;
  void SetColor(const std::string& name, Color c) { colors_[name] = c; }
  Color GetColor(const std::string& name) const;
  void SetTexture(const std::string& name, Texture* t) { textures_[name] = Ref<Texture>(t); }
  Texture* GetTexture(const std::string& name) const;
  bool HasProperty(const std::string& name) const;
  Color color() const { return GetColor("_Color"); }
  void set_color(Color c) { SetColor("_Color", c); }
  Texture* mainTexture() const { return GetTexture("_MainTex"); }
  void set_mainTexture(Texture* t) { SetTexture("_MainTex", t); }
  // Where a texture property samples: its offset and its scale (tiling) in texture units, (0, 0) and
  // (1, 1) until set, whether the material has that texture or not.
  void SetTextureOffset(const std::string& name, Vector2 offset) { TextureTransform(name).offset = offset; }
  Vector2 GetTextureOffset(const std::string& name) const;
  void SetTextureScale(const std::string& name, Vector2 scale) { TextureTransform(name).scale = scale; }
  Vector2 GetTextureScale(const std::string& name) const;
  Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
  void set_mainTextureOffset(Vector2 v) { SetTextureOffset("_MainTex", v); }
  Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
  void set_mainTextureScale(Vector2 v) { SetTextureScale("_MainTex", v); }
  void EnableKeyword(const std::string& k) { keywords_.insert(k); }
  void DisableKeyword(const std::string& k) { keywords_.erase(k); }
  bool IsKeywordEnabled(const std::string& k) const { return keywords_.count(k) > 0; }
  std::vector<std::string> shaderKeywords() const { return {keywords_.begin(), keywords_.end()}; }
  // The queue its draws sort by: its own when set, else its shader's (2000 without a shader).
  int effectiveRenderQueue() const { return renderQueue >= 0 ? renderQueue : shader ? shader->renderQueue : 2000; }
  // Takes the shader, queue, properties and keywords of other: what an instance copy starts from.
  void CopyPropertiesFrom(const Material& other) {
    shader = other.shader;
    renderQueue = other.renderQueue;
    floats_ = other.floats_;
    colors_ = other.colors_;
    textures_ = other.textures_;
    textureTransforms_ = other.textureTransforms_;
    keywords_ = other.keywords_;
  }
  // Read by the render record, which copies them without building vectors.
  const std::map<std::string, float>& floats() const { return floats_; }
  const std::map<std::string, Color>& colors() const { return colors_; }
  const std::map<std::string, Ref<Texture>>& textures() const { return textures_; }
  const std::set<std::string>& keywordSet() const { return keywords_; }

 private:
  struct TextureST {
    Vector2 scale{1, 1};
    Vector2 offset{0, 0};
  };
  TextureST& TextureTransform(const std::string& name) { return textureTransforms_[name]; }
  std::map<std::string, float> floats_;
  std::map<std::string, Color> colors_;
  std::map<std::string, Ref<Texture>> textures_;
  std::map<std::string, TextureST> textureTransforms_;
  std::set<std::string> keywords_;
};

}  // namespace engine
