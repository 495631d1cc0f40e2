/*
 * Collects fed input between frames and publishes it one frame at a time. Touch, key and button
 * feeds go into pending fields, BeginFrame moves those into the fields the queries read, and mouse
 * position and axes are written straight to the live state. All of this sits in one InputState
 * that Reset replaces whole, pending input included. The screen values live in a second object
 * that BeginFrame and Reset leave alone.
 */
#include "engine/input/Input.h"

#include <set>

namespace engine {

namespace {
struct InputState {
  std::vector<Touch> pendingTouches, touches;
  std::set<std::string> held, down, up, pendingDown, pendingUp;
  bool mouse[3] = {false, false, false};
  bool mouseDown[3] = {false, false, false};
  bool mouseUp[3] = {false, false, false};
  bool pendingMouseDown[3] = {false, false, false};
  bool pendingMouseUp[3] = {false, false, false};
  Vector2 mousePos{0, 0};
  std::map<std::string, float> axes;
};
InputState& S() {
  static InputState s;
  return s;
}
struct ScreenState {
  int width = 1280, height = 720;
  float dpi = 160;
};
ScreenState& Sc() {
  static ScreenState s;
  return s;
}
}  // namespace

bool Input::multiTouchEnabled = true;
int Screen::sleepTimeout = SleepTimeout::SystemSetting;

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
// An index outside the list gives a default Touch, whose phase is Began, so compare the index with
// touchCount before acting on the result.
Touch Input::GetTouch(int index) {
  auto& t = S().touches;
  return index >= 0 && index < static_cast<int>(t.size()) ? t[index] : Touch{};
}
const std::vector<Touch>& Input::touches() { return S().touches; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && S().mouse[b]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 3 && S().mouseDown[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 3 && S().mouseUp[b]; }
Vector3 Input::mousePosition() { return {S().mousePos.x, S().mousePos.y, 0}; }
bool Input::GetKey(const KeyCode& k) { return S().held.count(k) > 0; }
bool Input::GetKeyDown(const KeyCode& k) { return S().down.count(k) > 0; }
bool Input::GetKeyUp(const KeyCode& k) { return S().up.count(k) > 0; }
bool Input::anyKeyDown() {
  auto& s = S();
  return !s.down.empty() || s.mouseDown[0] || s.mouseDown[1] || s.mouseDown[2];
}
float Input::GetAxis(const std::string& axis) {
  auto it = S().axes.find(axis);
  return it == S().axes.end() ? 0.0f : it->second;
}

void Input::FeedTouch(const Touch& t) { S().pendingTouches.push_back(t); }
void Input::FeedMouseButton(int b, bool down) {
  if (b < 0 || b >= 3) return;
  (down ? S().pendingMouseDown : S().pendingMouseUp)[b] = true;
}
void Input::FeedMousePosition(Vector2 p) { S().mousePos = p; }
void Input::FeedKey(const KeyCode& k, bool down) { (down ? S().pendingDown : S().pendingUp).insert(k); }
void Input::FeedAxis(const std::string& axis, float v) { S().axes[axis] = v; }

void Input::Reset() { S() = InputState{}; }

void Input::BeginFrame() {
  auto& s = S();
  // The swap hands last frame's list to the pending side and the clear drops it; without the clear
  // those touches would come back one frame later.
  s.touches.swap(s.pendingTouches);
  s.pendingTouches.clear();
  s.down.swap(s.pendingDown);
  s.pendingDown.clear();
  s.up.swap(s.pendingUp);
  s.pendingUp.clear();
  // Releases are applied after presses: a key pressed and released between two frames reads true
  // from both GetKeyDown and GetKeyUp for one frame, while GetKey reads false.
  for (auto& k : s.down) s.held.insert(k);
  for (auto& k : s.up) s.held.erase(k);
  for (int b = 0; b < 3; ++b) {
    s.mouseDown[b] = s.pendingMouseDown[b];
    s.mouseUp[b] = s.pendingMouseUp[b];
    s.pendingMouseDown[b] = s.pendingMouseUp[b] = false;
    if (s.mouseDown[b]) s.mouse[b] = true;
    if (s.mouseUp[b]) s.mouse[b] = false;
  }
}

int Screen::width() { return Sc().width; }
int Screen::height() { return Sc().height; }
float Screen::dpi() { return Sc().dpi; }
Resolution Screen::currentResolution() { return {Sc().width, Sc().height, 60}; }
void Screen::SetResolution(int w, int h) {
  Sc().width = w;
  Sc().height = h;
}
// Also discards a sleepTimeout set earlier, which SetResolution leaves as it is.
void Screen::Configure(int w, int h, float dpi) {
  Sc().width = w;
  Sc().height = h;
  Sc().dpi = dpi;
  sleepTimeout = SleepTimeout::SystemSetting;
}

}  // namespace engine
