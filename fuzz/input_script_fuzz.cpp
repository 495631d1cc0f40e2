// Feeds arbitrary text to the host's input-script reader: a refusal names the script and a line; the events
// of a script it takes all have a frame and feed the engine's input without harm.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/core/Debug.h"
#include "engine/input/Input.h"
#include "tools/kestra/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::Debug::SetConsoleOutput(false), true);
  (void)quiet;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  kestra_host::InputScript script;
  std::string error;
  if (!kestra_host::ParseInputScript(in, "fuzz.txt", script, error)) {
    if (error.rfind("fuzz.txt:", 0) != 0) std::abort();
    return 0;
  }
  for (const auto& [frame, event] : script) {
    if (frame < 0 || event.kind.empty()) std::abort();
    kestra_host::ApplyInputEvent(event);
  }
  engine::Input::BeginFrame();
  engine::Input::Reset();
  return 0;
}
