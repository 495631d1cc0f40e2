#pragma once
// Serialised plain records (a struct stored as one JSON object, key by key) for FieldTraits of such types:
//   return ReadRecord(j, r, Key("start", out.start), Key("end", out.end));
// A key that is missing keeps its value; a key of the wrong kind fails the read with the key named. A record
// of plain fields declares its traits with KESTRA_RECORD_TRAITS and defines both directions from one list
// of keys with KESTRA_RECORD_IO.
#include <string>
#include <utility>

#include "engine/core/Serialization.h"

namespace engine::record {

template <class V>
bool ReadKey(const Json& j, FieldReader& r, const char* key, V& out) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (FieldTraits<V>::Read(*it, out, r)) return true;
  r.error = std::string("\"") + key + "\": " + r.error;
  return false;
}
template <class... V>
bool ReadRecord(const Json& j, FieldReader& r, std::pair<const char*, V*>... keys) {
  if (!j.is_object()) {
    r.error = "expected an object, got " + std::string(j.type_name());
    return false;
  }
  return (ReadKey(j, r, keys.first, *keys.second) && ...);
}
template <class... V>
Json WriteRecord(FieldWriter& w, std::pair<const char*, const V*>... keys) {
  Json out = Json::object();
  ((out[keys.first] = FieldTraits<V>::Write(*keys.second, w)), ...);
  return out;
}
template <class V>
std::pair<const char*, V*> Key(const char* name, V& v) {
  return {name, &v};
}
template <class V>
std::pair<const char*, const V*> Key(const char* name, const V& v) {
  return {name, &v};
}

}  // namespace engine::record

// Declares the field traits of a record type (inside namespace engine).
#define KESTRA_RECORD_TRAITS(Type)                               \
  template <>                                                    \
  struct FieldTraits<Type> {                                     \
    static bool Read(const Json& j, Type& out, FieldReader& r);  \
    static Json Write(const Type& v, FieldWriter& w);            \
  };
// Defines them (inside namespace engine) from one list of Key("name", v.field), v naming the value, so
// both directions go through the same keys.
#define KESTRA_RECORD_IO(Type, ...)                                       \
  bool FieldTraits<Type>::Read(const Json& j, Type& out, FieldReader& r) { \
    using namespace ::engine::record;                                     \
    Type& v = out;                                                        \
    return ReadRecord(j, r, __VA_ARGS__);                                 \
  }                                                                       \
  Json FieldTraits<Type>::Write(const Type& v, FieldWriter& w) {          \
    using namespace ::engine::record;                                     \
    return WriteRecord(w, __VA_ARGS__);                                   \
  }
