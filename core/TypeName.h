#pragma once
#include <string>
#include <typeinfo>

#include "engine/core/TypeRegistry.h"

namespace Kestra {

// The simple name of a C++ type: its outer namespaces stripped.
std::string SimpleCppName(const std::type_info& t);

// The simple name of T: its registered name after the last "." when registered, else its C++ name.
template <class T>
std::string SimpleTypeName() {
  if (const engine::TypeInfo* info = engine::TypeRegistry::Get().Of<T>()) return info->SimpleName();
  return SimpleCppName(typeid(T));
}

}  // namespace Kestra
