// kestra: runs a game package headless.
#include <cstdio>
#include <string>
#include <vector>

#include "Host.h"

// Parses the command line, then runs either the options' content or the ordinary host run. The
// exit code is 2 for bad arguments, 0 for help, 1 for an escaped standard exception, and otherwise
// the run's own.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  kestra_host::Options options;
  std::string error;
  if (!kestra_host::ParseArgs(args, options, error)) {
    std::fprintf(stderr, "kestra: %s\n%s\n", error.c_str(), kestra_host::Usage());
    return 2;
  }
  if (options.help) {
    std::printf("%s\n\n%s\n", kestra_host::Usage(), kestra_host::Help());
    return 0;
  }
  try {
    return options.content.empty() ? kestra_host::Run(options) : kestra_host::RunContent(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestra: fatal: %s\n", e.what());
    return 1;
  }
}
