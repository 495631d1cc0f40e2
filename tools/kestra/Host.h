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
  std::string microphoneFile;  // a WAV file that the microphone records from
  std::string gameServer;    // "HOST:PORT", handed to the scripts as the setting "gameServer"
  std::string bundleServer;  // a URL, handed to the scripts as the setting "bundleServer"
  bool quiet = false;        // the engine log goes to PERSISTENT/kestra.log instead of stderr
  std::string content;       // a content folder to build into a temporary package and run, instead of package
  bool help = false;         // --help: print Help() and exit 0
  std::string renderRecord;  // a file for each frame's render record, one JSON line a frame
};

// Parses argv; false with a message on bad arguments.
bool ParseArgs(const std::vector<std::string>& args, Options& out, std::string& error);
const char* Usage();
// Every option with its default, for --help.
const char* Help();

// Runs the player loop on the package's first built-in scene. Returns the process exit code: for a game
// (a boot scene with its boot component) 0 only when its scripts reported that every stage succeeded.
int Run(const Options& options);

// --content: builds options.content into a temporary package (and, without --persistent, a temporary
// persistent folder), runs it with Run() and removes them; a build error is printed and gives exit code 1.
int RunContent(Options options);

}  // namespace kestra_host
