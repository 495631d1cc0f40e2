/*
 * Implements helpers over engine objects: component lookup, hierarchy search, layer changes,
 * colour maths, vector parsing, field listing and saving a camera's target as PNG. The helpers are
 * stateless functions that work directly on the objects passed in, and the hierarchy ones recurse
 * or step through child transforms. The vector and quaternion parsers share one template, which
 * throws on bad text, whereas searches report a miss with null and the PNG writer returns false.
 * Null tolerance differs from helper to helper, so check each before passing an optional object.
 */
#include "core/Extensions.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <memory>
#include <utility>

#include "core/Format.h"
#include "engine/core/Debug.h"

namespace Kestra {

// Looks up before adding, so when a matching component is already there it is returned and no
// second one is added. The object must not be null.
engine::Component* GameObjectExtensions::GetOrAddComponent(engine::GameObject* go, const engine::TypeInfo* type) {
  if (engine::Component* c = go->GetComponent(type)) return c;
  return go->AddComponent(type);
}

engine::Component* GameObjectExtensions::GetOrAddComponent(engine::GameObject* go, const std::string& typeName) {
  if (engine::Component* c = go->GetComponent(typeName)) return c;
  return go->AddComponent(typeName);
}

bool GameObjectExtensions::HasComponent(engine::GameObject* go, const engine::TypeInfo* type) {
  return go->GetComponent(type) != nullptr;
}

bool GameObjectExtensions::HasComponent(engine::GameObject* go, const std::string& typeName) {
  return go->GetComponent(typeName) != nullptr;
}

void GameObjectExtensions::SetLayerRecursively(engine::GameObject* go, int layer) {
  go->set_layer(layer);
  engine::Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) SetLayerRecursively(t->GetChild(i)->gameObject(), layer);
}

// Walks one path segment per pass: "a/b" takes the first child named "a", then the first child of
// that named "b". There is no backtracking, so if two siblings are called "a" and only the second
// holds "b", the result is null. An empty segment, as after a trailing slash, has to match a child
// with an empty name. A null start returns null.
engine::Transform* TransformExtensions::FindHard(engine::Transform* t, std::string_view path) {
  engine::Transform* current = t;
  size_t start = 0;
  while (current) {
    size_t slash = path.find('/', start);
    std::string_view segment = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    engine::Transform* match = nullptr;
    for (int i = 0; i < current->childCount(); ++i) {
      engine::Transform* c = current->GetChild(i);
      if (c && c->gameObject()->name() == segment) {
        match = c;
        break;
      }
    }
    current = match;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return current;
}

engine::Transform* TransformExtensions::FindByName(engine::Transform* t, const std::string& name) {
  if (!t) return nullptr;
  if (t->gameObject()->name() == name) return t;
  for (int i = 0; i < t->childCount(); ++i)
    if (engine::Transform* found = FindByName(t->GetChild(i), name)) return found;
  return nullptr;
}

namespace {
float Clamp01Channel(float v) {
  // NaN needs its own test because std::clamp would hand it back unchanged: both of its
  // comparisons are false.
  if (std::isnan(v) || v == -INFINITY) return 0;
  if (v == INFINITY) return 1;
  return std::clamp(v, 0.0f, 1.0f);
}

// The parts between the outer brackets, each parsed as a float; throws when fewer than count or malformed.
template <size_t N>
std::array<float, N> ParseParts(std::string_view text) {
  if (text.size() < 2) throw std::invalid_argument("the text is too short for a vector: \"" + std::string(text) + "\"");
  // Drops the first and last characters whatever they are; the brackets themselves are not
  // verified.
  std::string_view inner = text.substr(1, text.size() - 2);
  std::array<float, N> out{};
  size_t start = 0;
  for (size_t i = 0; i < N; ++i) {
    if (start > inner.size()) throw std::invalid_argument("too few parts in \"" + std::string(text) + "\"");
    size_t comma = inner.find(',', start);
    std::string_view part = inner.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    std::optional<float> v = Kestra::ParseFloat(part);
    if (!v) throw std::invalid_argument("malformed number \"" + std::string(part) + "\" in \"" + std::string(text) + "\"");
    out[i] = *v;
    // One past the end marks the text as used up. For "(1,2)" the inner text has size 3, so after
    // the second part start is 4 and a request for a third part throws. Parts beyond the Nth are
    // never looked at.
    start = comma == std::string_view::npos ? inner.size() + 1 : comma + 1;
  }
  return out;
}
}  // namespace

engine::Color ColorExtensions::Clamp(engine::Color c) {
  return {Clamp01Channel(c.r), Clamp01Channel(c.g), Clamp01Channel(c.b), Clamp01Channel(c.a)};
}

engine::Color ColorExtensions::LerpRGB(engine::Color a, engine::Color b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // Alpha is taken from the first colour and not blended. With t = 0.25, red going from 0 to 1
  // gives 0.25.
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}

engine::Vector2 Vector2Extensions::Parse(std::string_view text) {
  auto p = ParseParts<2>(text);
  return {p[0], p[1]};
}
engine::Vector3 Vector3Extensions::Parse(std::string_view text) {
  auto p = ParseParts<3>(text);
  return {p[0], p[1], p[2]};
}
engine::Vector4 Vector4Extensions::Parse(std::string_view text) {
  auto p = ParseParts<4>(text);
  return {p[0], p[1], p[2], p[3]};
}
engine::Quaternion QuaternionExtensions::Parse(std::string_view text) {
  auto p = ParseParts<4>(text);
  // The text holds x, y, z, w but the constructor takes w first, hence p[3] in front.
  return engine::Quaternion(p[3], p[0], p[1], p[2]);
}

// The returned pointers refer to entries in the types' own field lists, so they hold only while
// those lists stay unchanged. A null type gives an empty list.
std::vector<const engine::FieldInfo*> TypeExtensions::GetFieldInfosIncludingBaseClasses(const engine::TypeInfo* type) {
  std::vector<const engine::FieldInfo*> out;
  if (!type) return out;
  std::vector<std::pair<const engine::TypeInfo*, std::string>> seen;
  for (auto& f : type->fields) {
    out.push_back(&f);
    seen.emplace_back(type, f.name);
  }
  for (const engine::TypeInfo* b = type->base; b && b->name != "Object"; b = b->base) {
    for (auto& f : b->fields) {
      // The declaring type is part of the key, so a base field sharing its name with a derived one
      // is still listed.
      std::pair<const engine::TypeInfo*, std::string> key(b, f.name);
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      out.push_back(&f);
      seen.push_back(std::move(key));
    }
  }
  return out;
}

bool CameraExtensions::SaveRenderTextureAsPNG(engine::Camera* camera, const std::string& filename) {
  if (!camera) return false;
  engine::RenderTexture* rt = camera->targetTexture.Get();
  if (!rt) return false;
  // The target must be the active render texture while ReadPixels copies from it. Afterwards none
  // is active, whatever was set before the call.
  engine::RenderTexture::set_active(rt);
  auto tex = std::make_unique<engine::Texture2D>(rt->width(), rt->height(), engine::TextureFormat::RGBA32, false);
  tex->hideFlags = engine::HideFlags::HideAndDontSave;
  tex->ReadPixels(engine::Rect{0, 0, static_cast<float>(rt->width()), static_cast<float>(rt->height())}, 0, 0);
  tex->Apply();
  engine::RenderTexture::set_active(nullptr);
  bool ok = true;
  std::vector<uint8_t> png = tex->EncodeToPNG();
  if (png.empty()) {
    engine::Debug::LogError("SaveRenderTextureAsPNG error!the texture could not be encoded: " + filename);
    ok = false;
  } else {
    std::ofstream f(filename, std::ios::binary | std::ios::trunc);
    if (f) f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // One test covers both a failed open and a failed write, since either leaves the stream in a
    // failed state.
    if (!f) {
      engine::Debug::LogError("SaveRenderTextureAsPNG error!could not write the file: " + filename);
      ok = false;
    }
  }
  engine::Object::DestroyImmediate(tex.get());
  return ok;
}

}  // namespace Kestra

namespace Pellux {

void GameObjectExtensions::SetLayerRecursively(engine::GameObject* go, int layer) {
  if (!go) return;
  go->set_layer(layer);
  engine::Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) {
    engine::Transform* c = t->GetChild(i);
    if (c) SetLayerRecursively(c->gameObject(), layer);
  }
}

// Goes through layer names instead of shifting bits, so the result depends on which layers are
// named in the project.
int LayerMaskExtension::GetMask(std::span<const int> layers) {
  std::vector<std::string> names;
  names.reserve(layers.size());
  for (int l : layers) names.push_back(engine::LayerMask::LayerToName(l));
  return engine::LayerMask::GetMask(names);
}

}  // namespace Pellux
