#pragma once
#include <chrono>
#include <memory>

namespace engine {

// Where the player loop reads the time: real for the host, stepped by exact amounts in tests.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() = 0;  // seconds since an arbitrary start
};

class RealClock : public Clock {
 public:
  double Now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
};

class SteppedClock : public Clock {
 public:
  explicit SteppedClock(double step = 1.0 / 60.0) : step_(step) {}
  double Now() override { return now_; }
  void Advance(double seconds) { now_ += seconds; }
  // The amount added before each frame by Engine::Step when autoAdvance is on.
  double step() const { return step_; }
  void set_step(double s) { step_ = s; }
  bool autoAdvance = true;

 private:
  double now_ = 0;
  double step_;
};

// The engine's time values of the current frame.
class Time {
 public:
  static float deltaTime() { return s.deltaTime; }
  static float unscaledDeltaTime() { return s.unscaledDeltaTime; }
  static float timeScale() { return s.timeScale; }
  static void set_timeScale(float v) { s.timeScale = v < 0 ? 0 : v; }
  static float time() { return static_cast<float>(s.time); }
  static double timeAsDouble() { return s.time; }
  static float unscaledTime() { return static_cast<float>(s.unscaledTime); }
  static float realtimeSinceStartup();
  static int frameCount() { return static_cast<int>(s.frameCount); }
  static float fixedDeltaTime() { return s.fixedDeltaTime; }
  static void set_fixedDeltaTime(float v) { s.fixedDeltaTime = v; }
  static float maximumDeltaTime() { return s.maximumDeltaTime; }
  static void set_maximumDeltaTime(float v) { s.maximumDeltaTime = v; }
  static float timeSinceLevelLoad() { return static_cast<float>(s.time - s.levelLoadTime); }
  static float fixedTime() { return static_cast<float>(s.fixedTime); }
  static bool inFixedTimeStep() { return s.inFixedStep; }

  struct State {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    double time = 0;
    double unscaledTime = 0;
    double fixedTime = 0;
    long long frameCount = 0;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    double levelLoadTime = 0;
    double startClock = 0;
    bool inFixedStep = false;
    Clock* clock = nullptr;
  };
  static State s;
};

}  // namespace engine
