#pragma once
// The host's input scripts: one event a line, "<frame> key <name> down|up", "<frame> mouse <button> down|up
// [x y]", "<frame> move <x> <y>", "<frame> touch <finger> <began|moved|stationary|ended|canceled> <x> <y>",
// "<frame> axis <name> <value>". Blank lines and lines starting with "#" are skipped.
#include <istream>
#include <map>
#include <string>
#include <vector>

namespace kestra_host {

struct InputEvent {
  std::string kind;
  std::vector<std::string> args;
};

// The events by the frame they come in.
using InputScript = std::multimap<long long, InputEvent>;

// A whole number or a decimal, all of s; false for anything else.
bool ParseNumber(const std::string& s, double& out);

// Reads the events of a script; false with "<name>:<line>: ..." at the first line that is not an event.
bool ParseInputScript(std::istream& in, const std::string& name, InputScript& out, std::string& error);

// Feeds one event to the engine's input; an event it cannot take is logged as a warning.
void ApplyInputEvent(const InputEvent& ev);

}  // namespace kestra_host
