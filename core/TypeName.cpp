#include "core/TypeName.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>

namespace Kestra {

std::string SimpleCppName(const std::type_info& t) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
  std::string full = status == 0 && d ? std::string(d.get()) : std::string(t.name());
  // Strip the namespaces of the outer name only: "a::b::C<x::Y>" gives "C<x::Y>".
  size_t angle = full.find('<');
  std::string head = full.substr(0, angle);
  size_t colon = head.rfind("::");
  return colon == std::string::npos ? full : full.substr(colon + 2);
}

}  // namespace Kestra
