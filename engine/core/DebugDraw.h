#pragma once
// Debug lines: nothing is drawn, so the lines are recorded for tests and tools to read. A line shows for the
// frame it was drawn in, or until its duration has passed.
#include <vector>

#include "engine/math/Math.h"

namespace engine {

struct DebugLine {
  Vector3 start{0, 0, 0};
  Vector3 end{0, 0, 0};
  Color color = Color::white();
};

class DebugDraw {
 public:
  static void DrawLine(Vector3 start, Vector3 end, Color color = Color::white(), float duration = 0);
  static void DrawRay(Vector3 start, Vector3 dir, Color color = Color::white(), float duration = 0);
  // The lines showing now, oldest first.
  static std::vector<DebugLine> Lines();
  static void Clear();
};

}  // namespace engine
