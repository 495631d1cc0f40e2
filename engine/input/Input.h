#pragma once
// Touches, mouse, keys and axes, fed by a test or by the host's input script. Feed calls made between
// frames take effect at the next frame's start; "Down" and "Up" states last one frame.
#include <map>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int fingerId = 0;
  Vector2 position{0, 0};
  Vector2 deltaPosition{0, 0};
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;
};

// Key codes by name ("A", "Space", "F1", "Escape", "BackQuote", "Mouse0" ...).
using KeyCode = std::string;

class Input {
 public:
  static int touchCount();
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector3 mousePosition();
  static bool GetKey(const KeyCode& key);
  static bool GetKeyDown(const KeyCode& key);
  static bool GetKeyUp(const KeyCode& key);
  static bool anyKeyDown();
  static float GetAxis(const std::string& axis);
  static bool multiTouchEnabled;

  // Feeding (main thread).
  static void FeedTouch(const Touch& t);
  static void FeedMouseButton(int button, bool down);
  static void FeedMousePosition(Vector2 p);
  static void FeedKey(const KeyCode& key, bool down);
  static void FeedAxis(const std::string& axis, float value);

  static void Reset();
  static void BeginFrame();  // called by the player loop
};

struct Resolution {
  int width = 0;
  int height = 0;
  int refreshRate = 60;
};

class Screen {
 public:
  static int width();
  static int height();
  static float dpi();
  static int sleepTimeout;  // -1: never sleep
  static Resolution currentResolution();
  static void SetResolution(int w, int h);
  static void Configure(int w, int h, float dpi);
};

namespace SleepTimeout {
constexpr int NeverSleep = -1;
constexpr int SystemSetting = -2;
}  // namespace SleepTimeout

}  // namespace engine
