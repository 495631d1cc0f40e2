#pragma once
// The features this client build supports, by name, so that scripts can ask before they use one.
#include <string>
#include <vector>

namespace Velk {

class VesionTag {
 public:
  static std::vector<std::string> vesionTag;
  // Exact, case-sensitive.
  static bool HasTag(const std::string& tag);
};

}  // namespace Velk
