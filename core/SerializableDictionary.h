#pragma once
// A dictionary that the engine stores with a component as two parallel lists, _keys and _values: filled
// before the engine writes the object, turned back into entries (and emptied) after it has read it.
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Format.h"
#include "engine/core/Debug.h"
#include "engine/core/Serialization.h"

namespace Kestra {

template <class K, class V>
class SerializableDictionary : public std::unordered_map<K, V> {
 public:
  std::vector<K> _keys;
  std::vector<V> _values;

  void OnBeforeSerialize() {
    _keys = std::vector<K>();
    _values = std::vector<V>();
    _keys.reserve(this->size());
    _values.reserve(this->size());
    for (const auto& [k, v] : *this) {
      _keys.push_back(k);
      _values.push_back(v);
    }
  }
  // False (logged) at a repeated key: the pairs from there on are not added and the lists stay as read.
  bool OnAfterDeserialize() {
    this->clear();
    size_t n = std::min(_keys.size(), _values.size());
    for (size_t i = 0; i < n; ++i) {
      if (!this->emplace(_keys[i], _values[i]).second) {
        engine::Debug::LogError("An item with the same key has already been added. Key: " + Kestra::ToText(_keys[i]));
        return false;
      }
    }
    _keys.clear();
    _values.clear();
    return true;
  }
};

}  // namespace Kestra

namespace Pellux {

template <class K, class V>
class SerializableDictionary : public Kestra::SerializableDictionary<K, V> {};

class IntIntSerializeDic : public SerializableDictionary<int, int> {};

}  // namespace Pellux

namespace engine {

// Stored as {"_keys": [...], "_values": [...]}.
template <class D>
struct FieldTraits<D, std::enable_if_t<std::is_base_of_v<Kestra::SerializableDictionary<typename D::key_type,
                                                                                        typename D::mapped_type>,
                                                         D>>> {
  using K = typename D::key_type;
  using V = typename D::mapped_type;
  static bool Read(const Json& j, D& out, FieldReader& r) {
    out.clear();
    out._keys.clear();
    out._values.clear();
    if (j.is_null()) return true;
    if (!j.is_object()) {
      r.error = "expected an object with \"_keys\" and \"_values\"";
      return false;
    }
    std::vector<K> keys;
    if (j.contains("_keys") && !FieldTraits<std::vector<K>>::Read(j["_keys"], keys, r)) return false;
    if (!j.contains("_values")) return true;
    const Json& values = j["_values"];
    if (!values.is_array()) {
      r.error = "expected an array in \"_values\"";
      return false;
    }
    // Each value is read straight into its entry, whose address stays put, so that a reference to an
    // object of the file (resolved only after every field is read) lands in the dictionary.
    const size_t n = std::min(keys.size(), values.size());
    for (size_t i = 0; i < n; ++i) {
      auto [it, added] = out.try_emplace(keys[i]);
      if (!added) {
        engine::Debug::LogError("An item with the same key has already been added. Key: " + Kestra::ToText(keys[i]));
        r.error = "repeated key in \"_keys\"";
        return false;
      }
      if (!FieldTraits<V>::Read(values[i], it->second, r)) return false;
    }
    return true;
  }
  static Json Write(const D& v, FieldWriter& w) {
    D copy = v;
    copy.OnBeforeSerialize();
    return Json{{"_keys", FieldTraits<std::vector<K>>::Write(copy._keys, w)},
                {"_values", FieldTraits<std::vector<V>>::Write(copy._values, w)}};
  }
};

}  // namespace engine
