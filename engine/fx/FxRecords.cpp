#include "engine/fx/FxRecords.h"

#include <tuple>

namespace engine {

namespace {

// One record's keys and the fields they fill, read and written by the same list.
template <class... V>
struct Record {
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
Record<V...> Fields(std::pair<const char*, V*>... keys) {
  return Record<V...>{{keys...}};
}
template <class V>
std::pair<const char*, V*> Key(const char* name, V& v) {
  return {name, &v};
}

// Both directions of a record go through one list of keys, taken from a mutable view of the value.
#define KESTRA_FX_RECORD_IO(Type, ...)                                                 \
  bool FieldTraits<Type>::Read(const Json& j, Type& out, FieldReader& r) {             \
    Type& v = out;                                                                     \
    return Fields(__VA_ARGS__).Read(j, r);                                             \
  }                                                                                    \
  Json FieldTraits<Type>::Write(const Type& in, FieldWriter& w) {                      \
    Type& v = const_cast<Type&>(in);                                                   \
    return Fields(__VA_ARGS__).Write(w);                                               \
  }

}  // namespace

KESTRA_FX_RECORD_IO(ParticleSystemBurst, Key("time", v.time), Key("count", v.count),
                    Key("cycleCount", v.cycleCount), Key("repeatInterval", v.repeatInterval))
KESTRA_FX_RECORD_IO(ParticleSystem::MainModule, Key("duration", v.duration), Key("loop", v.loop),
                    Key("startDelay", v.startDelay), Key("startLifetime", v.startLifetime),
                    Key("startSpeed", v.startSpeed), Key("startSize", v.startSize),
                    Key("startColor", v.startColor), Key("simulationSpeed", v.simulationSpeed),
                    Key("playOnAwake", v.playOnAwake), Key("maxParticles", v.maxParticles))
KESTRA_FX_RECORD_IO(ParticleSystem::EmissionModule, Key("enabled", v.enabled),
                    Key("rateOverTime", v.rateOverTime), Key("bursts", v.bursts))
KESTRA_FX_RECORD_IO(ParticleSystem::ShapeModule, Key("enabled", v.enabled), Key("shapeType", v.shapeType),
                    Key("mesh", v.mesh), Key("meshRenderer", v.meshRenderer),
                    Key("skinnedMeshRenderer", v.skinnedMeshRenderer))
KESTRA_FX_RECORD_IO(ParticleSystem::TextureSheetAnimationModule, Key("enabled", v.enabled),
                    Key("numTilesX", v.numTilesX), Key("numTilesY", v.numTilesY),
                    Key("animation", v.animation), Key("rowIndex", v.rowIndex), Key("cycleCount", v.cycleCount))

}  // namespace engine
