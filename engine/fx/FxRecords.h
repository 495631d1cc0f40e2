#pragma once
// The JSON form of the particle system's modules in scenes and object templates: each module is an object
// of its fields by name; a field left out keeps its default (docs/engine.md, "Particle systems"). Other
// records of plain fields (the effect components' settings) use the same helpers.
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/Serialization.h"
#include "engine/fx/ParticleSystem.h"

namespace engine {

// One record's keys and the fields they fill, read and written by the same list.
template <class... V>
struct FieldRecord {
  std::tuple<std::pair<const char*, V*>...> keys;

  bool Read(const Json& j, FieldReader& r) const {
    if (!j.is_object()) {
      r.error = "expected an object, got " + std::string(j.type_name());
      return false;
    }
    return std::apply([&](const auto&... k) { return (ReadKey(j, r, k.first, *k.second) && ...); }, keys);
  }
  Json Write(FieldWriter& w) const {
    Json out = Json::object();
    std::apply([&](const auto&... k) { ((out[k.first] = FieldTraits<std::remove_cv_t<std::remove_pointer_t<
                                             decltype(k.second)>>>::Write(*k.second, w)),
                                        ...); },
               keys);
    return out;
  }

 private:
  // A key that is missing keeps the field's value.
  template <class T>
  static bool ReadKey(const Json& j, FieldReader& r, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (FieldTraits<T>::Read(*it, out, r)) return true;
    r.error = std::string("\"") + key + "\": " + r.error;
    return false;
  }
};

template <class... V>
FieldRecord<V...> RecordOf(std::pair<const char*, V*>... keys) {
  return FieldRecord<V...>{{keys...}};
}
template <class V>
std::pair<const char*, V*> RecordKey(const char* name, V& v) {
  return {name, &v};
}

// Declares the field traits of a record type (inside namespace engine).
#define KESTRA_RECORD_TRAITS(Type)                               \
  template <>                                                    \
  struct FieldTraits<Type> {                                     \
    static bool Read(const Json& j, Type& out, FieldReader& r);  \
    static Json Write(const Type& v, FieldWriter& w);            \
  };
// Defines them from one list of RecordKey("name", v.field), v naming the value, so both directions go
// through the same keys.
#define KESTRA_RECORD_IO(Type, ...)                                       \
  bool FieldTraits<Type>::Read(const Json& j, Type& out, FieldReader& r) { \
    Type& v = out;                                                        \
    return RecordOf(__VA_ARGS__).Read(j, r);                              \
  }                                                                       \
  Json FieldTraits<Type>::Write(const Type& in, FieldWriter& w) {         \
    Type& v = const_cast<Type&>(in);                                      \
    return RecordOf(__VA_ARGS__).Write(w);                                \
  }

KESTRA_RECORD_TRAITS(ParticleSystemBurst)
KESTRA_RECORD_TRAITS(ParticleSystem::MainModule)
KESTRA_RECORD_TRAITS(ParticleSystem::EmissionModule)
KESTRA_RECORD_TRAITS(ParticleSystem::ShapeModule)
KESTRA_RECORD_TRAITS(ParticleSystem::TextureSheetAnimationModule)

}  // namespace engine
