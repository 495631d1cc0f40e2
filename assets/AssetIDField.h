#pragma once
// An asset identity as a serialised field of scenes and templates: {"bundleName": b, "assetName": a}; a
// missing name reads as empty.
#include "assets/AssetID.h"
#include "engine/core/Serialization.h"

template <>
struct engine::FieldTraits<Kestra::AssetID> {
  static bool Read(const Json& j, Kestra::AssetID& out, FieldReader& r) {
    out = Kestra::AssetID();
    if (j.is_null()) return true;
    if (!j.is_object()) {
      r.error = "expected an asset identity {\"bundleName\", \"assetName\"}, got " + std::string(j.type_name());
      return false;
    }
    if (j.contains("bundleName") && !FieldTraits<std::string>::Read(j["bundleName"], out.bundleName, r)) return false;
    if (j.contains("assetName") && !FieldTraits<std::string>::Read(j["assetName"], out.assetName, r)) return false;
    return true;
  }
  static Json Write(const Kestra::AssetID& v, FieldWriter&) {
    return Json{{"bundleName", v.bundleName}, {"assetName", v.assetName}};
  }
};
