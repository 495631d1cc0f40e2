/*
 * Prints a failure message to stderr, prefixed and ended with a newline.
 */
#include "assets/AssetLog.h"

#include <cstdio>

namespace Kestra::AssetLog {

void Error(const std::string& message) { std::fprintf(stderr, "[Error][Asset]: %s\n", message.c_str()); }

}  // namespace Kestra::AssetLog
