/*
 * Turns the text of an input script into events keyed by frame and feeds them to the engine when
 * their frame comes. The parser checks only the frame number and that a kind follows; kind and
 * arguments stay text until ApplyInputEvent reads them, so a wrong kind shows as a warning during
 * the run. ParseNumber also serves the command line.
 */
#include "InputScript.h"

#include <cmath>
#include <sstream>

#include "engine/core/Debug.h"
#include "engine/input/Input.h"

namespace kestra_host {

namespace {

// The frames an input script can name: a frame count far beyond any run.
constexpr double kMaxFrame = 1e15;

// A finger or a button number as an int: a number out of range is none of them (-1).
int Index(float v) { return std::isfinite(v) && v >= -1 && v <= 1e6f ? static_cast<int>(v) : -1; }

}  // namespace

bool ParseNumber(const std::string& s, double& out) {
  try {
    // stod stops at the first character it cannot use: "12x" uses 2 of 3, so the result is false
    // although out is already 12.
    size_t used = 0;
    out = std::stod(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

bool ParseInputScript(std::istream& in, const std::string& name, InputScript& out, std::string& error) {
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream ls(line);
    std::string first;
    if (!(ls >> first) || first[0] == '#') continue;
    double frame = 0;
    InputEvent ev;
    if (!ParseNumber(first, frame) || !(ls >> ev.kind)) {
      error = name + ":" + std::to_string(lineNo) + ": expected '<frame> <kind> ...'";
      return false;
    }
    // Written as a negated range so that NaN, which stod accepts, fails too.
    if (!(frame >= 0 && frame <= kMaxFrame)) {
      error = name + ":" + std::to_string(lineNo) + ": the frame '" + first + "' is not a frame number";
      return false;
    }
    std::string a;
    while (ls >> a) ev.args.push_back(a);
    // Lines need not be sorted by frame; a frame of 2.7 is cut to 2.
    out.emplace(static_cast<long long>(frame), ev);
  }
  return true;
}

void ApplyInputEvent(const InputEvent& ev) {
  // A missing or unreadable number counts as 0.
  auto num = [&](size_t i) {
    double v = 0;
    return i < ev.args.size() && ParseNumber(ev.args[i], v) ? static_cast<float>(v) : 0.0f;
  };
  if (ev.kind == "key" && ev.args.size() >= 2) {
    engine::Input::FeedKey(ev.args[0], ev.args[1] == "down");
  } else if (ev.kind == "mouse" && ev.args.size() >= 2) {
    // The position goes first, so that the press happens at the new place.
    if (ev.args.size() >= 4) engine::Input::FeedMousePosition({num(2), num(3)});
    engine::Input::FeedMouseButton(Index(num(0)), ev.args[1] == "down");
  } else if (ev.kind == "move" && ev.args.size() >= 2) {
    engine::Input::FeedMousePosition({num(0), num(1)});
  } else if (ev.kind == "touch" && ev.args.size() >= 4) {
    static const std::map<std::string, engine::TouchPhase> phases = {
        {"began", engine::TouchPhase::Began}, {"moved", engine::TouchPhase::Moved},
        {"stationary", engine::TouchPhase::Stationary}, {"ended", engine::TouchPhase::Ended},
        {"canceled", engine::TouchPhase::Canceled}};
    auto it = phases.find(ev.args[1]);
    engine::Touch t;
    t.fingerId = Index(num(0));
    // An unknown phase word counts as began.
    t.phase = it == phases.end() ? engine::TouchPhase::Began : it->second;
    t.position = {num(2), num(3)};
    engine::Input::FeedTouch(t);
  } else if (ev.kind == "axis" && ev.args.size() >= 2) {
    engine::Input::FeedAxis(ev.args[0], num(1));
  } else {
    // Known kinds with too few arguments end here too, such as "move 10".
    engine::Debug::LogWarning("kestra: unknown input event '" + ev.kind + "'");
  }
}

}  // namespace kestra_host
