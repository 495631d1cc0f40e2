#pragma once
// The host program's options and run loop, apart from main() so tests can drive it.
#include <string>
#include <vector>

namespace kestra_host {

struct Options {
  std::string package;
  std::string persistent;
  long long frames = -1;  // -1: no frame limit
  double seconds = -1;    // -1: no time limit
  double fps = 60;
  std::string inputFile;
  std::string gameServer;    // "HOST:PORT", handed to the scripts as the setting "gameServer"
  std::string bundleServer;  // a URL, handed to the scripts as the setting "bundleServer"
  bool quiet = false;        // the engine log goes to PERSISTENT/kestra.log instead of stderr
};

// Parses argv; false with a message on bad arguments.
bool ParseArgs(const std::vector<std::string>& args, Options& out, std::string& error);
const char* Usage();

// Runs the player loop on the package's first built-in scene. Returns the process exit code: for a game
// (a boot scene with its boot component) 0 only when its scripts reported that every stage succeeded.
int Run(const Options& options);

}  // namespace kestra_host
