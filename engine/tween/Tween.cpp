/*
 * Runs tweens over time: a factory function of Tweens takes a Tween from the pool or makes one,
 * and Update starts it, advances it, applies the eased value and ends it. The tweens live in one
 * Library, reached through Lib(). Ending only sets ended_; the entry stays in the running list
 * until Compact resets it and moves it to the pool, which waits until no pass is running.
 * Callbacks can therefore make or kill tweens in the middle of a pass. There is no locking, so
 * calls belong on one thread.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"

namespace engine::tween {
namespace {

// The running tweens in order of making, and the ended ones kept for reuse so that a steady stream of
// tweens does not allocate.
struct Library {
  // Held by pointer, so a Tween& stays good when a callback adds tweens and the vector
  // reallocates.
  std::vector<std::unique_ptr<Tween>> running;
  std::vector<std::unique_ptr<Tween>> pooled;
  uint64_t nextId = 1;
  bool inPass = false;
  bool cleared = false;  // Clear was called during the pass: drop everything after it
};

Library& Lib() {
  static Library lib;
  return lib;
}

// Every tween and pooled tween forgotten, nothing called.
void Forget(Library& lib) {
  // nextId is left as it is, so an id from before is not given to a later tween.
  lib.running.clear();
  lib.pooled.clear();
}

// A std::exception stops here and is logged. If it left Update, inPass would stay true and later
// updates would return at once.
void Call(const TweenCallback& f, const char* what) {
  if (!f) return;
  try {
    f();
  } catch (const std::exception& e) {
    Debug::LogError(std::string("Tween ") + what + " callback failed: " + e.what());
  }
}

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape it, the tangent at p1
// being (p2 - p0) / 2.
Vector3 CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t) {
  float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

}  // namespace

Tween& Tween::SetEase(Ease ease, float overshoot, float period) {
  ease_ = ease;
  overshoot_ = overshoot;
  period_ = period;
  return *this;
}
// Holds one callback: a second call replaces the first, as with OnComplete and OnKill.
Tween& Tween::OnPlay(TweenCallback f) {
  onPlay_ = std::move(f);
  return *this;
}
Tween& Tween::OnComplete(TweenCallback f) {
  onComplete_ = std::move(f);
  return *this;
}
Tween& Tween::OnKill(TweenCallback f) {
  onKill_ = std::move(f);
  return *this;
}
// Keeps the target's life handle, whose alive flag is read later, so the check does not go through
// the object itself. Null unbinds the tween from any object.
Tween& Tween::SetTarget(const Object* target) {
  hasTarget_ = target != nullptr;
  target_ = target ? target->life() : LifeHandle();
  return *this;
}

// Run by Compact before a tween enters the pool; clearing the functions releases what they
// captured. The id, kind, end value and path type keep old values, because New and the factory
// functions write them again.
void Tween::Reset() {
  transform_ = nullptr;
  target_.reset();
  hasTarget_ = false;
  duration_ = elapsed_ = 0;
  started_ = ended_ = false;
  ease_ = kDefaultEase;
  overshoot_ = kDefaultOvershoot;
  period_ = 0;
  rotateMode_ = RotateMode::Fast;
  getter_ = nullptr;
  setter_ = nullptr;
  path_.points.clear();
  path_.lengths.clear();
  path_.params.clear();
  onPlay_ = onComplete_ = onKill_ = nullptr;
}

// Must run once per tween, guarded by started_: a second run would put another start point into
// the path. Reading the start value here, not at creation, takes in moves made in between.
void Tween::Start() {
  started_ = true;
  Transform* t = transform_;
  switch (kind_) {
    case Kind::Move: from_ = t->position(); break;
    case Kind::LocalMove:
    case Kind::LocalMoveX:
    case Kind::LocalMoveY: from_ = t->localPosition(); break;
    case Kind::Scale: from_ = t->localScale(); break;
    case Kind::Rotate:
      // WorldAxisAdd turns from the world rotation, the other modes from the local one; from_
      // serves FastBeyond360 only.
      fromRotation_ = rotateMode_ == RotateMode::WorldAxisAdd ? t->rotation() : t->localRotation();
      from_ = t->localEulerAngles();
      break;
    case Kind::Path:
      path_.points.insert(path_.points.begin(), t->localPosition());
      BuildPath();
      break;
    case Kind::Float: fromFloat_ = getter_ ? getter_() : 0; break;
  }
}

void Tween::BuildPath() {
  // A waypoint on the point before it is not a segment of its own.
  auto& pts = path_.points;
  // Start (0,0,0) with waypoints (0,0,0) and (1,0,0) leaves two points and one segment.
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  path_.lengths.assign(1, 0.0f);
  path_.params.assign(1, 0.0f);
  int samples = path_.type == PathType::Linear ? 1 : std::max(1, path_.resolution);
  Vector3 prev = pts.front();
  // Builds a table from distance to path parameter. Linear segments of length 3 and 1 give lengths
  // {0, 3, 4} and params {0, 1, 2}; a single point leaves just the leading zeros.
  for (size_t seg = 0; seg + 1 < pts.size(); ++seg) {
    for (int k = 1; k <= samples; ++k) {
      float param = static_cast<float>(seg) + static_cast<float>(k) / static_cast<float>(samples);
      Vector3 p = PathPoint(param);
      path_.lengths.push_back(path_.lengths.back() + glm::length(p - prev));
      path_.params.push_back(param);
      prev = p;
    }
  }
}

// The point at path parameter param: the segment index plus the fraction along it.
Vector3 Tween::PathPoint(float param) const {
  const auto& pts = path_.points;
  // With one point, last - 1 below would wrap around to a huge index.
  if (pts.size() == 1) return pts.front();
  size_t last = pts.size() - 1;
  // The end belongs to the last segment: with three points, param 2 gives seg 1 and f = 1.
  size_t seg = std::min(static_cast<size_t>(std::max(0.0f, param)), last - 1);
  float f = std::clamp(param - static_cast<float>(seg), 0.0f, 1.0f);
  Vector3 p1 = pts[seg], p2 = pts[seg + 1];
  if (path_.type == PathType::Linear) return p1 + (p2 - p1) * f;
  // The ends repeat themselves as their outer control points.
  Vector3 p0 = seg > 0 ? pts[seg - 1] : p1;
  Vector3 p3 = seg + 2 <= last ? pts[seg + 2] : p2;
  return CatmullRom(p0, p1, p2, p3, f);
}

void Tween::Apply(float e) {
  Transform* t = transform_;
  switch (kind_) {
    case Kind::Move: t->set_position(from_ + (to_ - from_) * e); break;
    case Kind::LocalMove: t->set_localPosition(from_ + (to_ - from_) * e); break;
    case Kind::LocalMoveX: {
      // Reads the current position and replaces x alone, so tweens of x and y can run on one
      // transform together.
      Vector3 p = t->localPosition();
      p.x = from_.x + (to_.x - from_.x) * e;
      t->set_localPosition(p);
      break;
    }
    case Kind::LocalMoveY: {
      Vector3 p = t->localPosition();
      p.y = from_.y + (to_.y - from_.y) * e;
      t->set_localPosition(p);
      break;
    }
    case Kind::Scale: t->set_localScale(from_ + (to_ - from_) * e); break;
    case Kind::Rotate:
      switch (rotateMode_) {
        // Slerp takes the shorter way, so 0 to 270 degrees about one axis turns 90 backwards.
        // FastBeyond360 blends the angles instead, and 0 to 720 makes two full turns.
        case RotateMode::Fast: t->set_localRotation(glm::slerp(fromRotation_, math::Euler(to_), e)); break;
        case RotateMode::FastBeyond360: t->set_localEulerAngles(from_ + (to_ - from_) * e); break;
        case RotateMode::WorldAxisAdd: t->set_rotation(math::Euler(to_ * e) * fromRotation_); break;
        case RotateMode::LocalAxisAdd: t->set_localRotation(fromRotation_ * math::Euler(to_ * e)); break;
      }
      break;
    case Kind::Path: {
      const auto& len = path_.lengths;
      float want = len.back() * e;
      // A path holds at its ends when an ease overshoots, unlike the kinds that extrapolate.
      if (len.back() <= 0 || e <= 0) {
        t->set_localPosition(path_.points.front());
        break;
      }
      if (e >= 1) {
        t->set_localPosition(path_.points.back());
        break;
      }
      // Finds the sample pair around the wanted distance, which gives constant speed. With lengths
      // {0, 3, 4} and e = 0.5, want is 2, hi is 1 and f is 2/3: two thirds along the first
      // segment.
      size_t hi = static_cast<size_t>(std::lower_bound(len.begin(), len.end(), want) - len.begin());
      hi = std::clamp<size_t>(hi, 1, len.size() - 1);
      float span = len[hi] - len[hi - 1];
      float f = span > 0 ? (want - len[hi - 1]) / span : 0;
      t->set_localPosition(PathPoint(path_.params[hi - 1] + (path_.params[hi] - path_.params[hi - 1]) * f));
      break;
    }
    case Kind::Float:
      if (setter_) setter_(fromFloat_ + (toFloat_ - fromFloat_) * e);
      break;
  }
}

Tween& Tweens::New(Tween::Kind kind, Transform* t, float duration) {
  Library& lib = Lib();
  std::unique_ptr<Tween> tw;
  if (!lib.pooled.empty()) {
    tw = std::move(lib.pooled.back());
    lib.pooled.pop_back();
  } else {
    tw = std::make_unique<Tween>();  // a pooled one was reset when it went back
  }
  // A reused tween gets a fresh id, so an old id cannot reach it.
  tw->id_ = lib.nextId++;
  tw->kind_ = kind;
  tw->duration_ = std::max(0.0f, duration);
  if (kind != Tween::Kind::Float) {
    tw->transform_ = t;
    tw->SetTarget(t);
    // A missing transform: the tween ends on its first update and touches nothing.
    if (!t) tw->ended_ = true;
  }
  Tween& ref = *tw;
  // Appended at the end, beyond the count that a running pass took at its start.
  lib.running.push_back(std::move(tw));
  return ref;
}

Tween& Tweens::Move(Transform* t, Vector3 to, float duration) {
  Tween& tw = New(Tween::Kind::Move, t, duration);
  tw.to_ = to;
  return tw;
}
Tween& Tweens::LocalMove(Transform* t, Vector3 to, float duration) {
  Tween& tw = New(Tween::Kind::LocalMove, t, duration);
  tw.to_ = to;
  return tw;
}
Tween& Tweens::LocalMoveX(Transform* t, float to, float duration) {
  Tween& tw = New(Tween::Kind::LocalMoveX, t, duration);
  // Apply reads only x for this kind; the zeros are unused.
  tw.to_ = Vector3(to, 0, 0);
  return tw;
}
Tween& Tweens::LocalMoveY(Transform* t, float to, float duration) {
  Tween& tw = New(Tween::Kind::LocalMoveY, t, duration);
  tw.to_ = Vector3(0, to, 0);
  return tw;
}
Tween& Tweens::Scale(Transform* t, Vector3 to, float duration) {
  Tween& tw = New(Tween::Kind::Scale, t, duration);
  tw.to_ = to;
  return tw;
}
// toEuler is the final rotation for Fast and FastBeyond360, but the turn to add for the two axis
// modes.
Tween& Tweens::LocalRotate(Transform* t, Vector3 toEuler, float duration, RotateMode mode) {
  Tween& tw = New(Tween::Kind::Rotate, t, duration);
  tw.to_ = toEuler;
  tw.rotateMode_ = mode;
  return tw;
}
Tween& Tweens::LocalPath(Transform* t, std::vector<Vector3> waypoints, float duration, PathType type,
                         int resolution) {
  Tween& tw = New(Tween::Kind::Path, t, duration);
  // The start point is still missing here; Start puts it in front. With no waypoints the tween
  // holds its start position.
  tw.path_.points = std::move(waypoints);
  tw.path_.type = type;
  tw.path_.resolution = resolution;
  return tw;
}
Tween& Tweens::To(std::function<float()> getter, std::function<void(float)> setter, float to, float duration) {
  // The null transform does not end a Float tween, and it has no target until SetTarget gives it
  // one.
  Tween& tw = New(Tween::Kind::Float, nullptr, duration);
  tw.getter_ = std::move(getter);
  tw.setter_ = std::move(setter);
  tw.toFloat_ = to;
  return tw;
}

void Tweens::End(Tween& tw, bool complete) {
  if (tw.ended_) return;
  // Set before any callback, so a callback that kills this same tween finds it ended and the kill
  // callback runs once.
  tw.ended_ = true;
  // A destroyed target gets no end value and no complete callback, only the kill callback.
  bool alive = !tw.hasTarget_ || tw.target_->alive;
  if (complete && alive) {
    if (!tw.started_) tw.Start();
    tw.elapsed_ = tw.duration_;
    // The ease is evaluated at 1 because its end need not be the end value: a Flash of two legs
    // returns to the start.
    tw.Apply(Evaluate(tw.ease_, 1, tw.overshoot_, tw.period_));
    Call(tw.onComplete_, "complete");
  }
  CallKill(tw);
}

// The kill callback, released before it runs: it may make new tweens, and it runs once.
void Tweens::CallKill(Tween& tw) {
  TweenCallback onKill = std::move(tw.onKill_);
  // A moved-from std::function has an unspecified state, so it is emptied explicitly.
  tw.onKill_ = nullptr;
  Call(onKill, "kill");
}

int Tweens::KillAll(bool complete) {
  Library& lib = Lib();
  int n = 0;
  // Callbacks may make new tweens: those stay.
  size_t count = lib.running.size();
  for (size_t i = 0; i < count && i < lib.running.size(); ++i) {
    Tween& tw = *lib.running[i];
    if (tw.ended_) continue;
    End(tw, complete);
    ++n;
  }
  // During a pass Update is indexing the list, so it compacts the list itself afterwards.
  if (!lib.inPass) Compact();
  return n;
}

bool Tweens::Kill(uint64_t id, bool complete) {
  for (auto& tw : Lib().running) {
    if (tw->id_ == id && !tw->ended_) {
      // The callbacks may grow the list and invalidate the loop's iterators, so the function
      // returns without using them again.
      End(*tw, complete);
      if (!Lib().inPass) Compact();
      return true;
    }
  }
  return false;
}

// An ended tween can still be in the list before Compact runs, so being found is not enough.
bool Tweens::IsActive(uint64_t id) {
  for (auto& tw : Lib().running)
    if (tw->id_ == id) return !tw->ended_;
  return false;
}

void Tweens::Clear() {
  Library& lib = Lib();
  // The pass still holds references into the list: the tweens are only marked ended, and Update
  // forgets them when it finishes.
  if (lib.inPass) {
    lib.cleared = true;
    for (auto& tw : lib.running) tw->ended_ = true;
    return;
  }
  Forget(lib);
  lib.pooled.shrink_to_fit();
}

int Tweens::ActiveCount() {
  int n = 0;
  for (auto& tw : Lib().running) n += tw->ended_ ? 0 : 1;
  return n;
}

void Tweens::Update(float dt) {
  Library& lib = Lib();
  // A callback that calls Update gets nothing done, instead of a nested pass.
  if (lib.inPass) return;
  lib.inPass = true;
  size_t count = lib.running.size();
  for (size_t i = 0; i < count; ++i) {
    Tween& tw = *lib.running[i];
    if (tw.ended_) continue;
    if (tw.hasTarget_ && !tw.target_->alive) {
      End(tw, false);
      continue;
    }
    if (!tw.started_) {
      tw.Start();
      Call(tw.onPlay_, "play");
      if (tw.ended_) continue;  // killed by its own play callback
    }
    // The cap makes the last fraction exactly 1: with duration 1, elapsed 0.95 and dt 0.1, elapsed
    // becomes 1. A zero duration takes fraction 1 directly and completes in its first update.
    tw.elapsed_ = std::min(tw.duration_, tw.elapsed_ + dt);
    float frac = tw.duration_ > 0 ? tw.elapsed_ / tw.duration_ : 1;
    tw.Apply(Evaluate(tw.ease_, frac, tw.overshoot_, tw.period_));
    if (frac >= 1) {
      tw.ended_ = true;
      Call(tw.onComplete_, "complete");
      CallKill(tw);
    }
  }
  lib.inPass = false;
  if (lib.cleared) {
    lib.cleared = false;
    Forget(lib);
    return;
  }
  Compact();
}

// Ended tweens go back to the pool (their callbacks released); the order of the others stays.
void Tweens::Compact() {
  Library& lib = Lib();
  size_t keep = 0;
  for (size_t i = 0; i < lib.running.size(); ++i) {
    if (lib.running[i]->ended_) {
      lib.running[i]->Reset();
      lib.pooled.push_back(std::move(lib.running[i]));
    } else {
      if (keep != i) lib.running[keep] = std::move(lib.running[i]);
      ++keep;
    }
  }
  lib.running.resize(keep);
}

namespace {

// The library is a function static and outlives an engine, so a new start drops tweens that point
// at the former run's transforms.
void OnEngineStarted(const EngineOptions&) {
  Library& lib = Lib();
  Forget(lib);
  lib.inPass = false;
  lib.cleared = false;
}

void TweenPass() { Tweens::Update(Time::deltaTime()); }

}  // namespace

// Nothing in the library calls Update by itself; the update system registered here drives it.
KESTRA_REGISTRATION_STEP {
  EngineModule module{"tween"};
  module.engineStarted = &OnEngineStarted;
  Engine::AddModule(module);
  Engine::AddUpdateSystem(&TweenPass);
}

}  // namespace engine::tween
