#pragma once
// Extension operations on engine and standard types, shared by the framework and the game code.
#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"

namespace Kestra {

namespace detail {
template <class T>
bool IsNullElement(const T& v) {
  if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
    return v == nullptr;
  else
    return false;
}
template <class T>
void RejectNull(const T& v) {
  if (IsNullElement(v)) throw std::invalid_argument("Value cannot be null.");
}
template <class T>
void ShuffleRange(std::span<T> items) {
  const int count = static_cast<int>(items.size());
  for (int i = 0; i < count; ++i) std::swap(items[i], items[engine::Random::Range(0, count)]);
}
}  // namespace detail

class ArrayExtensions {
 public:
  // Each position, first to last, swaps with one drawn from the whole range.
  template <class T>
  static void Shuffle(std::span<T> array) {
    detail::ShuffleRange(array);
  }
  template <class T>
  static void Shuffle(std::vector<T>& array) {
    detail::ShuffleRange(std::span<T>(array));
  }
  // The distinct elements in first-occurrence order; a null element throws std::invalid_argument.
  template <class T>
  static std::vector<T> RemoveDuplicate(std::span<const T> array) {
    std::vector<T> out;
    std::unordered_set<T> seen;
    for (const T& v : array) {
      detail::RejectNull(v);
      if (seen.insert(v).second) out.push_back(v);
    }
    return out;
  }
  template <class T>
  static std::vector<T> RemoveDuplicate(const std::vector<T>& array) {
    return RemoveDuplicate(std::span<const T>(array));
  }
  // Each element as To*, null where it is not a To.
  template <class To, class From>
  static std::vector<To*> Cast(std::span<From* const> array) {
    std::vector<To*> out;
    out.reserve(array.size());
    for (From* v : array) out.push_back(dynamic_cast<To*>(v));
    return out;
  }
  template <class To, class From>
  static std::vector<To*> Cast(const std::vector<From*>& array) {
    return Cast<To, From>(std::span<From* const>(array));
  }
};

class ListExtensions {
 public:
  template <class T>
  static void Shuffle(std::vector<T>& list) {
    detail::ShuffleRange(std::span<T>(list));
  }
  // In place: the list keeps its distinct elements in first-occurrence order.
  template <class T>
  static void RemoveDuplicate(std::vector<T>& list) {
    std::vector<T> distinct = ArrayExtensions::RemoveDuplicate(std::span<const T>(list));
    list.clear();
    for (auto& v : distinct) list.push_back(std::move(v));
  }
};

class GameObjectExtensions {
 public:
  template <class T>
  static T* GetOrAddComponent(engine::GameObject* go) {
    if (T* c = go->GetComponent<T>()) return c;
    return go->AddComponent<T>();
  }
  static engine::Component* GetOrAddComponent(engine::GameObject* go, const engine::TypeInfo* type);
  static engine::Component* GetOrAddComponent(engine::GameObject* go, const std::string& typeName);
  template <class T>
  static bool HasComponent(engine::GameObject* go) {
    return go->GetComponent<T>() != nullptr;
  }
  static bool HasComponent(engine::GameObject* go, const engine::TypeInfo* type);
  static bool HasComponent(engine::GameObject* go, const std::string& typeName);
  // The object and every descendant; no null checks.
  static void SetLayerRecursively(engine::GameObject* go, int layer);
};

class ComponentExtensions {
 public:
  template <class T>
  static T* GetOrAddComponent(engine::Component* c) {
    return GameObjectExtensions::GetOrAddComponent<T>(c->gameObject());
  }
  static engine::Component* GetOrAddComponent(engine::Component* c, const engine::TypeInfo* type) {
    return GameObjectExtensions::GetOrAddComponent(c->gameObject(), type);
  }
  static engine::Component* GetOrAddComponent(engine::Component* c, const std::string& typeName) {
    return GameObjectExtensions::GetOrAddComponent(c->gameObject(), typeName);
  }
  template <class T>
  static bool HasComponent(engine::Component* c) {
    return GameObjectExtensions::HasComponent<T>(c->gameObject());
  }
  static bool HasComponent(engine::Component* c, const engine::TypeInfo* type) {
    return GameObjectExtensions::HasComponent(c->gameObject(), type);
  }
  static bool HasComponent(engine::Component* c, const std::string& typeName) {
    return GameObjectExtensions::HasComponent(c->gameObject(), typeName);
  }
};

class TransformExtensions {
 public:
  static void SetPosition(engine::Transform* t, float x, float y, float z) { t->set_position({x, y, z}); }
  static void SetLocalPosition(engine::Transform* t, float x, float y, float z) { t->set_localPosition({x, y, z}); }
  static void SetLocalScale(engine::Transform* t, float x, float y, float z) { t->set_localScale({x, y, z}); }
  // Each "/" segment among the direct children of the previous match only; null at the first miss.
  static engine::Transform* FindHard(engine::Transform* t, std::string_view path);
  // Depth-first, pre-order, the transform itself first.
  static engine::Transform* FindByName(engine::Transform* t, const std::string& name);
};

class ColorExtensions {
 public:
  static std::vector<engine::Color>& SetAlpha(std::vector<engine::Color>& colors, float alpha) {
    for (auto& c : colors) c.a = alpha;
    return colors;
  }
  static engine::Color SetAlpha(engine::Color c, float alpha) {
    c.a = alpha;
    return c;
  }
  // NaN and -infinity become 0, +infinity 1, the rest is clamped to [0, 1].
  static engine::Color Clamp(engine::Color c);
  static float Luminance(engine::Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }
  static engine::Color LerpRGB(engine::Color a, engine::Color b, float t);
};

// Parse texts of the form "(1.5, 2, 3)"; fewer parts or a malformed number throw std::invalid_argument.
class Vector2Extensions {
 public:
  static engine::Vector2 Parse(std::string_view text);
};
class Vector3Extensions {
 public:
  static engine::Vector3 Parse(std::string_view text);
};
class Vector4Extensions {
 public:
  static engine::Vector4 Parse(std::string_view text);
};
class QuaternionExtensions {
 public:
  // x, y, z, w in that order.
  static engine::Quaternion Parse(std::string_view text);
};

class TypeExtensions {
 public:
  // The type's registered fields, then each base type's (up to the root object type), without repeating
  // a field of the same declaring type and name.
  static std::vector<const engine::FieldInfo*> GetFieldInfosIncludingBaseClasses(const engine::TypeInfo* type);
};

class Endian {
 public:
  static uint16_t ReverseBytes(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
  static uint32_t ReverseBytes(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
  }
  static uint64_t ReverseBytes(uint64_t v) {
    return (static_cast<uint64_t>(ReverseBytes(static_cast<uint32_t>(v))) << 32) |
           ReverseBytes(static_cast<uint32_t>(v >> 32));
  }
};

class CameraExtensions {
 public:
  // Reads the camera's target texture into a PNG file; false without a target or when encoding or
  // writing fails (logged).
  static bool SaveRenderTextureAsPNG(engine::Camera* camera, const std::string& filename);
};

}  // namespace Kestra

namespace Pellux {

class GameObjectExtensions {
 public:
  // Like Kestra's, but a null object is ignored and null children are skipped.
  static void SetLayerRecursively(engine::GameObject* go, int layer);
};

class LayerMaskExtension {
 public:
  static bool Contains(engine::LayerMask mask, int layer) { return Contains(mask.value, layer); }
  static bool Contains(int mask, int layer) {
    return (static_cast<uint32_t>(mask) & (1u << (static_cast<uint32_t>(layer) & 31u))) != 0;
  }
  // The mask of the layers' names; a layer without a name adds nothing.
  static int GetMask(std::span<const int> layers);
  static int GetMask(const std::vector<int>& layers) { return GetMask(std::span<const int>(layers)); }
};

}  // namespace Pellux
