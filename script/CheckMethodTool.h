#pragma once
// Lets the scripts ask whether a class, method, member or enumeration value exists in the running build,
// so that one set of scripts runs against builds whose native side differs. Types are looked up in the
// type registry by full name, ignoring case; method and member names compare exactly.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace Velk {

class CheckMethodTool {
 public:
  // The native platform bridge's types, in the order the by-index checks count them.
  static const std::vector<std::string>& RegistedInLuaClass();

  // The parameter types are accepted and ignored: any overload of the name counts.
  static bool CheckHasMethodInClass(const std::optional<std::string>& className,
                                    const std::optional<std::string>& methodName);
  static bool CheckHasMethodInClassByIndex(int index, const std::optional<std::string>& methodName);
  static bool CheckMethod(const engine::TypeInfo* type, const std::optional<std::string>& methodName);
  static bool CheckHasMemberInClass(const std::optional<std::string>& className,
                                    const std::optional<std::string>& memberName);
  static bool CheckHasMemberNameInClassByIndex(int index, const std::optional<std::string>& memberName);
  static bool CheckMember(const engine::TypeInfo* type, const std::optional<std::string>& memberName);
  // Whether the enumeration (its value names and numbers) defines the name or the number.
  static bool CheckHasKeyInEnum(const std::map<std::string, double>& enumeration, const std::string& name);
  static bool CheckHasKeyInEnum(const std::map<std::string, double>& enumeration, double value);

  // The registered type of that full name, ignoring case; null when there is none.
  static const engine::TypeInfo* FindType(const std::string& className);
};

}  // namespace Velk
