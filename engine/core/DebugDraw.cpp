/*
 * Keeps the drawn lines in one mutex-guarded list, each stamped with its engine, frame and end
 * time. Showing decides from these stamps whether a line still counts. DrawLine drops the expired
 * ones before it adds, while Lines only filters.
 */
#include "engine/core/DebugDraw.h"

#include <algorithm>
#include <mutex>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

struct Drawn {
  DebugLine line;
  const Engine* engine;
  long long frame;
  double until;
};

struct Store {
  std::mutex mutex;
  std::vector<Drawn> lines;
};

Store& TheStore() {
  static Store s;
  return s;
}

// The strict comparison makes a zero duration last for its own frame only. A line drawn at time 2
// with duration 0.5 shows while the time is below 2.5.
bool Showing(const Drawn& d) {
  return d.engine == Engine::Current() &&
         (d.frame == Time::frameCount() || static_cast<double>(Time::time()) < d.until);
}

}  // namespace

void DebugDraw::DrawLine(Vector3 start, Vector3 end, Color color, float duration) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  // Lines that no longer show go as new ones come, so a line drawn every frame keeps the list short.
  s.lines.erase(std::remove_if(s.lines.begin(), s.lines.end(), [](const Drawn& d) { return !Showing(d); }),
                s.lines.end());
  // A negative duration counts as zero.
  s.lines.push_back({{start, end, color}, Engine::Current(), Time::frameCount(),
                     static_cast<double>(Time::time()) + std::max(0.0f, duration)});
}

void DebugDraw::DrawRay(Vector3 start, Vector3 dir, Color color, float duration) {
  DrawLine(start, start + dir, color, duration);
}

std::vector<DebugLine> DebugDraw::Lines() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  std::vector<DebugLine> out;
  for (const Drawn& d : s.lines)
    if (Showing(d)) out.push_back(d.line);
  return out;
}

void DebugDraw::Clear() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.lines.clear();
}

}  // namespace engine
