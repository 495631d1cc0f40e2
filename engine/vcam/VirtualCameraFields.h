#pragma once
// The virtual cameras' records as serialised fields of scenes and templates: a record is an object of its
// members by name (a missing name keeps the member's value); the orbits are [[height, radius], x3], top
// first.
#include <array>
#include <utility>

#include "engine/core/Serialization.h"
#include "engine/vcam/VirtualCamera.h"

namespace engine::vcam_fields {

// One named member of a record: its name and where it lives.
template <class V>
struct Member {
  const char* name;
  V* value;
};

// members: a list or an array of Member<V>.
template <class V, class List>
bool ReadMembers(const Json& j, const List& members, FieldReader& r) {
  if (j.is_null()) return true;
  if (!j.is_object()) {
    r.error = "expected an object of named values, got " + std::string(j.type_name());
    return false;
  }
  for (const Member<V>& m : members)
    if (j.contains(m.name) && !FieldTraits<V>::Read(j[m.name], *m.value, r)) {
      r.error = std::string(m.name) + ": " + r.error;
      return false;
    }
  return true;
}

template <class V, class List>
Json WriteMembers(const List& members, FieldWriter& w) {
  Json o = Json::object();
  for (const Member<V>& m : members) o[m.name] = FieldTraits<V>::Write(*m.value, w);
  return o;
}

// The traits of a record whose members all have type V, named once by members(T&) (a list or an array of
// Member<V>) for both directions.
template <class T, class V, auto members>
struct MemberRecordTraits {
  static bool Read(const Json& j, T& out, FieldReader& r) { return ReadMembers<V>(j, members(out), r); }
  // Writing only reads through the members' pointers.
  static Json Write(const T& v, FieldWriter& w) { return WriteMembers<V>(members(const_cast<T&>(v)), w); }
};

inline std::array<Member<Vector3>, 1> BodyMembers(CameraBody& b) { return {{{"m_FollowOffset", &b.m_FollowOffset}}}; }
inline std::array<Member<Vector3>, 1> AimMembers(CameraAim& a) {
  return {{{"m_TrackedObjectOffset", &a.m_TrackedObjectOffset}}};
}

}  // namespace engine::vcam_fields

template <>
struct engine::FieldTraits<engine::CameraBody>
    : vcam_fields::MemberRecordTraits<CameraBody, Vector3, &vcam_fields::BodyMembers> {};

template <>
struct engine::FieldTraits<engine::CameraAim>
    : vcam_fields::MemberRecordTraits<CameraAim, Vector3, &vcam_fields::AimMembers> {};

template <>
struct engine::FieldTraits<std::array<engine::FreeLook::Orbit, 3>> {
  static bool Read(const Json& j, std::array<FreeLook::Orbit, 3>& out, FieldReader& r) {
    if (!j.is_array() || j.size() != 3) {
      r.error = "expected three orbits [height, radius], top first";
      return false;
    }
    for (size_t i = 0; i < 3; ++i) {
      float v[2];
      if (!detail::ReadFloats(j[i], v, 2, r)) return false;
      out[i] = {v[0], v[1]};
    }
    return true;
  }
  static Json Write(const std::array<FreeLook::Orbit, 3>& v, FieldWriter&) {
    Json a = Json::array();
    for (const auto& o : v) a.push_back(Json::array({o.m_Height, o.m_Radius}));
    return a;
  }
};
