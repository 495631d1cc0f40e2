#pragma once
// Where the asset records report failures. It writes to stderr until the framework's logger exists.
#include <string>

namespace Kestra::AssetLog {

void Error(const std::string& message);

}  // namespace Kestra::AssetLog
