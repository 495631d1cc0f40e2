/*
 * Answers whether named types, methods, members and enumeration values exist. The by-name checks
 * resolve their class through FindType and the by-index checks through TypeAt; both then end in
 * CheckMethod or CheckMember. A failed lookup travels on as a null type, and an absent name as an
 * empty optional, and both give false. The enumeration checks stand apart and search only the map
 * they are given.
 */
#include "script/CheckMethodTool.h"

#include <algorithm>
#include <cctype>

namespace Velk {

namespace {
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  // Sizes are compared first because std::equal reads as many characters from b as a has. The
  // casts to unsigned char matter too: tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Looks the listed name up by its exact spelling on each call. Null stands for an index outside
// the list as well as for a listed type that is not registered.
const engine::TypeInfo* TypeAt(int index) {
  const auto& list = CheckMethodTool::RegistedInLuaClass();
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return engine::TypeRegistry::Get().Find(list[static_cast<size_t>(index)]);
}
}  // namespace

const std::vector<std::string>& CheckMethodTool::RegistedInLuaClass() {
  // The position is part of what callers rely on: 0 is Kestra.ChannelAgent and 5 is
  // Kestra.DeviceTool. Inserting or reordering names would silently change what an index asks
  // about, so new ones belong at the end.
  static const std::vector<std::string> types = {
      "Kestra.ChannelAgent", "Kestra.DialogManager", "Kestra.LoginData", "Kestra.UserInfo",
      "Kestra.ChargeData",   "Kestra.DeviceTool",    "Kestra.MaiData",   "Kestra.MaiRequest",
  };
  return types;
}

const engine::TypeInfo* CheckMethodTool::FindType(const std::string& className) {
  auto& registry = engine::TypeRegistry::Get();
  // The exact spelling is tried first, so it wins over a type that differs only in case. Otherwise
  // the whole registry is walked, and "kestra.userinfo" finds Kestra.UserInfo if that is
  // registered.
  if (const engine::TypeInfo* t = registry.Find(className)) return t;
  for (const engine::TypeInfo* t : registry.All())
    if (SameIgnoringCase(t->name, className)) return t;
  return nullptr;
}

bool CheckMethodTool::CheckMethod(const engine::TypeInfo* type, const std::optional<std::string>& methodName) {
  return type && methodName && type->HasMethod(*methodName);
}

bool CheckMethodTool::CheckMember(const engine::TypeInfo* type, const std::optional<std::string>& memberName) {
  // Members are methods as well as fields (the serialised ones included), properties, events and nested types.
  return type && memberName &&
         (type->HasMember(*memberName) || type->HasMethod(*memberName) || type->FindField(*memberName));
}

bool CheckMethodTool::CheckHasMethodInClass(const std::optional<std::string>& className,
                                            const std::optional<std::string>& methodName) {
  return className && CheckMethod(FindType(*className), methodName);
}

bool CheckMethodTool::CheckHasMethodInClassByIndex(int index, const std::optional<std::string>& methodName) {
  return CheckMethod(TypeAt(index), methodName);
}

bool CheckMethodTool::CheckHasMemberInClass(const std::optional<std::string>& className,
                                            const std::optional<std::string>& memberName) {
  return className && CheckMember(FindType(*className), memberName);
}

bool CheckMethodTool::CheckHasMemberNameInClassByIndex(int index, const std::optional<std::string>& memberName) {
  return CheckMember(TypeAt(index), memberName);
}

bool CheckMethodTool::CheckHasKeyInEnum(const std::map<std::string, double>& enumeration, const std::string& name) {
  return enumeration.count(name) > 0;
}

bool CheckMethodTool::CheckHasKeyInEnum(const std::map<std::string, double>& enumeration, double value) {
  // Numbers compare exactly, so 2.5 does not match a value of 2, and NaN matches nothing. The walk
  // stops at the first hit, so several names may share one number.
  for (auto& [n, v] : enumeration)
    if (v == value) return true;
  return false;
}

}  // namespace Velk
