#pragma once
// Serialised plain records (a struct stored as one JSON object, key by key) for FieldTraits of such types:
//   return ReadRecord(j, r, Key("start", out.start), Key("end", out.end));
// A key that is missing keeps its value; a key of the wrong kind fails the read with the key named.
#include <string>
#include <utility>

#include "engine/core/Serialization.h"

namespace engine::record {

template <class V>
bool ReadKey(const Json& j, FieldReader& r, const char* key, V& out) {
  if (!j.contains(key)) return true;
  if (FieldTraits<V>::Read(j[key], out, r)) return true;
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
