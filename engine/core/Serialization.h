#pragma once
// Serialised field values as JSON. FieldTraits<T> turns one field type into JSON and back; references to
// objects in the same file are {"ref": localId}, asset references {"bundle": b, "asset": a}, and both are
// resolved after every object of the file exists.
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Geometry.h"
#include "engine/math/Math.h"

namespace engine {

using Json = nlohmann::json;

class FieldReader {
 public:
  using AssetResolver = std::function<Object*(const std::string& bundle, const std::string& asset,
                                              const TypeInfo* expected)>;
  FieldReader() = default;

  // The reason of the last failed read (the caller adds the file, object and field).
  std::string error;
  AssetResolver assets;

  // Registers an object of the file under its local id.
  void Define(long long id, Object* obj) { byId_[id] = obj; }
  Object* Lookup(long long id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
  }
  // Where the field being read stands, for messages of references that fail later ("file: object: field: ").
  std::string context;
  // Or, when not negative, a tag for the field being read that Resolve turns into that text only for a
  // reference that fails, so that a reader with many fields writes no text for those that resolve.
  long long contextTag = -1;
  // Queues a reference for Resolve(): assign is called with the object, or returns false when its type is wrong.
  void Defer(long long id, std::function<bool(Object*)> assign) {
    pending_.push_back({id, std::move(assign), contextTag < 0 ? context : std::string(), contextTag});
  }
  // Resolves every deferred reference; returns the messages of those that failed. contextOf gives the
  // context of a tagged reference.
  std::vector<std::string> Resolve(const std::function<std::string(long long tag)>& contextOf = {});

 private:
  struct Pending {
    long long id;
    std::function<bool(Object*)> assign;
    std::string where;
    long long tag;
  };
  std::unordered_map<long long, Object*> byId_;
  std::vector<Pending> pending_;
};

class FieldWriter {
 public:
  // The local id of an object of the file being written; false when it has none.
  std::function<bool(const Object*, long long& id)> localId;
  // The bundle and asset name of an asset object, or false.
  std::function<bool(const Object*, std::string& bundle, std::string& asset)> assetName;
};

template <class T, class = void>
struct FieldTraits;

namespace detail {
template <class T>
bool ReadNumber(const Json& j, T& out, FieldReader& r) {
  if (j.is_boolean()) {
    out = static_cast<T>(j.get<bool>());
    return true;
  }
  if (!j.is_number()) {
    r.error = "expected a number, got " + std::string(j.type_name());
    return false;
  }
  if constexpr (std::is_integral_v<T>) {
    // A value the field cannot hold is of the wrong kind too (and converting it would be undefined).
    const double d = j.is_number_float() ? j.get<double>() : 0.0;
    bool fits = j.is_number_float()
                    ? d >= static_cast<double>(std::numeric_limits<T>::min()) &&
                          d < std::ldexp(1.0, std::numeric_limits<T>::digits)
                    : j.is_number_unsigned() ? j.get<unsigned long long>() <= std::numeric_limits<T>::max()
                                             : std::in_range<T>(j.get<long long>());
    if (!fits) {
      r.error = "expected an integer from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
                std::to_string(std::numeric_limits<T>::max());
      return false;
    }
  }
  out = j.get<T>();
  return true;
}
inline bool ReadFloats(const Json& j, float* out, size_t n, FieldReader& r) {
  if (!j.is_array() || j.size() != n) {
    r.error = "expected an array of " + std::to_string(n) + " numbers";
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) {
      r.error = "expected an array of " + std::to_string(n) + " numbers";
      return false;
    }
    out[i] = j[i].get<float>();
  }
  return true;
}
}  // namespace detail

template <>
struct FieldTraits<bool> {
  static bool Read(const Json& j, bool& out, FieldReader& r) {
    if (j.is_boolean()) {
      out = j.get<bool>();
      return true;
    }
    if (j.is_number_integer()) {
      out = j.get<long long>() != 0;
      return true;
    }
    r.error = "expected a boolean, got " + std::string(j.type_name());
    return false;
  }
  static Json Write(const bool& v, FieldWriter&) { return v; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static bool Read(const Json& j, T& out, FieldReader& r) { return detail::ReadNumber(j, out, r); }
  static Json Write(const T& v, FieldWriter&) { return v; }
};

// Enums are stored as their integer value (or a name, when the enum registers names).
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
  static bool Read(const Json& j, T& out, FieldReader& r) {
    long long v = 0;
    if (!detail::ReadNumber(j, v, r)) return false;
    out = static_cast<T>(v);
    return true;
  }
  static Json Write(const T& v, FieldWriter&) { return static_cast<long long>(v); }
};

template <>
struct FieldTraits<std::string> {
  static bool Read(const Json& j, std::string& out, FieldReader& r) {
    if (j.is_null()) {
      out.clear();
      return true;
    }
    if (!j.is_string()) {
      r.error = "expected a string, got " + std::string(j.type_name());
      return false;
    }
    out = j.get<std::string>();
    return true;
  }
  static Json Write(const std::string& v, FieldWriter&) { return v; }
};

#define KESTRA_FLOAT_VECTOR_TRAITS(Type, N)                                                   \
  template <>                                                                               \
  struct FieldTraits<Type> {                                                                \
    static bool Read(const Json& j, Type& out, FieldReader& r) {                            \
      float f[N];                                                                           \
      if (!detail::ReadFloats(j, f, N, r)) return false;                                    \
      for (int i = 0; i < N; ++i) reinterpret_cast<float*>(&out)[i] = f[i];                 \
      return true;                                                                          \
    }                                                                                       \
    static Json Write(const Type& v, FieldWriter&) {                                        \
      Json a = Json::array();                                                               \
      for (int i = 0; i < N; ++i) a.push_back(reinterpret_cast<const float*>(&v)[i]);       \
      return a;                                                                             \
    }                                                                                       \
  };
KESTRA_FLOAT_VECTOR_TRAITS(Vector2, 2)
KESTRA_FLOAT_VECTOR_TRAITS(Vector3, 3)
KESTRA_FLOAT_VECTOR_TRAITS(Vector4, 4)
KESTRA_FLOAT_VECTOR_TRAITS(Color, 4)
KESTRA_FLOAT_VECTOR_TRAITS(Rect, 4)
// Boxes as [centre x, y, z, extents x, y, z].
KESTRA_FLOAT_VECTOR_TRAITS(Bounds, 6)
#undef KESTRA_FLOAT_VECTOR_TRAITS

// Quaternions as [x, y, z, w], or {"euler": [x, y, z]} in degrees.
template <>
struct FieldTraits<Quaternion> {
  static bool Read(const Json& j, Quaternion& out, FieldReader& r) {
    float f[4];
    if (j.is_object() && j.contains("euler")) {
      if (!detail::ReadFloats(j["euler"], f, 3, r)) return false;
      out = math::Euler(f[0], f[1], f[2]);
      return true;
    }
    if (!detail::ReadFloats(j, f, 4, r)) return false;
    out = Quaternion(f[3], f[0], f[1], f[2]);
    return true;
  }
  static Json Write(const Quaternion& q, FieldWriter&) { return Json::array({q.x, q.y, q.z, q.w}); }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static bool Read(const Json& j, std::vector<T>& out, FieldReader& r) {
    if (j.is_null()) {
      out.clear();
      return true;
    }
    if (!j.is_array()) {
      r.error = "expected a list, got " + std::string(j.type_name());
      return false;
    }
    out.clear();
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      if (!FieldTraits<T>::Read(j[i], out[i], r)) {
        r.error = "element " + std::to_string(i) + ": " + r.error;
        return false;
      }
    }
    return true;
  }
  static Json Write(const std::vector<T>& v, FieldWriter& w) {
    Json a = Json::array();
    for (const auto& e : v) a.push_back(FieldTraits<T>::Write(e, w));
    return a;
  }
};

// References to objects of the same file or to assets. The target's address must stay put until Resolve
// (elements of a list are resized before any reference is deferred, so they do).
template <class T>
struct FieldTraits<Ref<T>> {
  static bool Read(const Json& j, Ref<T>& out, FieldReader& r) {
    out.Reset();
    if (j.is_null()) return true;
    if (j.is_object() && j.contains("ref")) {
      if (!j["ref"].is_number_integer()) {
        r.error = "expected an integer local id in \"ref\"";
        return false;
      }
      Ref<T>* slot = &out;
      r.Defer(j["ref"].get<long long>(), [slot](Object* o) {
        if (!o) return true;
        T* t = dynamic_cast<T*>(o);
        if (!t) return false;
        *slot = Ref<T>(t);
        return true;
      });
      return true;
    }
    if (j.is_object() && j.contains("asset")) {
      auto b = j.find("bundle");
      if ((b != j.end() && !b->is_string()) || !j["asset"].is_string()) {
        r.error = "expected the strings \"bundle\" and \"asset\" in an asset reference";
        return false;
      }
      std::string bundle = b == j.end() ? std::string() : b->get<std::string>();
      std::string asset = j["asset"].get<std::string>();
      if (!r.assets) {
        r.error = "asset reference " + bundle + "/" + asset + " with no asset source";
        return false;
      }
      Object* o = r.assets(bundle, asset, TypeRegistry::Get().Of<T>());
      T* t = dynamic_cast<T*>(o);
      if (o && !t) {
        r.error = "asset " + bundle + "/" + asset + " has the wrong type";
        return false;
      }
      out = Ref<T>(t);
      return true;
    }
    r.error = "expected a reference ({\"ref\": id} or {\"bundle\", \"asset\"}) or null";
    return false;
  }
  static Json Write(const Ref<T>& v, FieldWriter& w) {
    T* p = v.Get();
    if (!p) return nullptr;
    long long id = 0;
    if (w.localId && w.localId(p, id)) return Json{{"ref", id}};
    std::string bundle, asset;
    if (w.assetName && w.assetName(p, bundle, asset)) return Json{{"bundle", bundle}, {"asset", asset}};
    return nullptr;
  }
};

template <class T>
template <class M>
TypeBuilder<T>& TypeBuilder<T>::Field(const std::string& name, M T::*member) {
  FieldInfo f;
  f.name = name;
  f.read = [member](Object& obj, const Json& value, FieldReader& reader) {
    return FieldTraits<M>::Read(value, static_cast<T&>(obj).*member, reader);
  };
  f.write = [member](const Object& obj, Json& out, FieldWriter& writer) {
    out = FieldTraits<M>::Write(static_cast<const T&>(obj).*member, writer);
  };
  info_.fields.push_back(std::move(f));
  info_.members.push_back(name);
  return *this;
}

}  // namespace engine
