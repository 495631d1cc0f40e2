#pragma once
// The tweening library the scripts' tween functions drive: tweens of a transform's position, local position
// and its single coordinates, local scale, local rotation (four modes), local paths (linear or Catmull-Rom),
// and of any float through a getter and a setter. Tweens run in the player loop's update systems on the scaled
// frame time. A tween takes its start value when it starts (its first update), calls its play callback then,
// its complete callback when it reaches the end, and its kill callback whenever it ends (completed, killed, or
// its target destroyed); after that it is gone and its callbacks are released.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/tween/Ease.h"

namespace engine {
class Transform;
}

namespace engine::tween {

enum class RotateMode { Fast = 0, FastBeyond360 = 1, WorldAxisAdd = 2, LocalAxisAdd = 3 };
enum class PathType { Linear = 0, CatmullRom = 1 };

using TweenCallback = std::function<void()>;

class Tween {
 public:
  enum class Kind { Move, LocalMove, LocalMoveX, LocalMoveY, Scale, Rotate, Path, Float };

  // Unique for the process: a tween that ended is never mistaken for a later one.
  uint64_t id() const { return id_; }
  Kind kind() const { return kind_; }
  float duration() const { return duration_; }
  float elapsed() const { return elapsed_; }
  bool started() const { return started_; }

  Tween& SetEase(Ease ease, float overshoot = kDefaultOvershoot, float period = 0);
  Ease ease() const { return ease_; }
  // Called each time the tween starts playing.
  Tween& OnPlay(TweenCallback f);
  Tween& OnComplete(TweenCallback f);
  Tween& OnKill(TweenCallback f);
  // The object whose destruction ends the tween (transform tweens have their transform already).
  Tween& SetTarget(const Object* target);

 private:
  friend class Tweens;
  struct Path {
    std::vector<Vector3> points;   // start, then the waypoints
    std::vector<float> lengths;    // cumulative arc length at each sample
    std::vector<float> params;     // path parameter (segment + fraction) at each sample
    PathType type = PathType::Linear;
    int resolution = 10;
  };
  void Reset();
  void Start();
  void Apply(float eased);
  Vector3 PathPoint(float param) const;
  void BuildPath();

  uint64_t id_ = 0;
  Kind kind_ = Kind::Float;
  Transform* transform_ = nullptr;
  LifeHandle target_;
  bool hasTarget_ = false;
  float duration_ = 0;
  float elapsed_ = 0;
  bool started_ = false;
  bool ended_ = false;
  Ease ease_ = kDefaultEase;
  float overshoot_ = kDefaultOvershoot;
  float period_ = 0;
  RotateMode rotateMode_ = RotateMode::Fast;
  Vector3 to_{0};
  Vector3 from_{0};
  Quaternion fromRotation_ = math::Identity();
  float toFloat_ = 0;
  float fromFloat_ = 0;
  std::function<float()> getter_;
  std::function<void(float)> setter_;
  Path path_;
  TweenCallback onPlay_, onComplete_, onKill_;
};

class Tweens {
 public:
  // Each returns the new tween, to be configured at once; the reference holds until the tween ends. A null
  // transform gives a tween that ends on its first update without touching anything.
  static Tween& Move(Transform* t, Vector3 to, float duration);
  static Tween& LocalMove(Transform* t, Vector3 to, float duration);
  static Tween& LocalMoveX(Transform* t, float to, float duration);
  static Tween& LocalMoveY(Transform* t, float to, float duration);
  static Tween& Scale(Transform* t, Vector3 to, float duration);
  static Tween& LocalRotate(Transform* t, Vector3 toEuler, float duration, RotateMode mode);
  // A path from the local position at start through the waypoints (a first waypoint at the start point is
  // not a segment), at constant speed; resolution is the samples per segment of a curved path.
  static Tween& LocalPath(Transform* t, std::vector<Vector3> waypoints, float duration, PathType type,
                          int resolution = 10);
  static Tween& To(std::function<float()> getter, std::function<void(float)> setter, float to, float duration);

  // Ends every tween: without completing them (kill callbacks only) or completing them (end values set,
  // complete callbacks, then kill callbacks). Returns how many ended.
  static int KillAll(bool complete = false);
  static bool Kill(uint64_t id, bool complete = false);
  static bool IsActive(uint64_t id);
  // Forgets every tween without calling anything and drops the pooled ones.
  static void Clear();
  static int ActiveCount();

  // One pass over the running tweens with dt seconds; the player loop calls it each frame with the scaled
  // frame time. Tweens made during the pass start in the next one.
  static void Update(float dt);

 private:
  static Tween& New(Tween::Kind kind, Transform* t, float duration);
  // Ends a running tween once: completing it first when asked, then its kill callback.
  static void End(Tween& tw, bool complete);
  static void CallKill(Tween& tw);
  static void Compact();
};

}  // namespace engine::tween
