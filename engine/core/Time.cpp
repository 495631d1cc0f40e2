/*
 * Defines the shared time state and reads its clock live, giving 0 until one is set.
 */
#include "engine/core/Time.h"

namespace engine {

Time::State Time::s;

float Time::realtimeSinceStartup() {
  if (!s.clock) return 0;
  return static_cast<float>(s.clock->Now() - s.startClock);
}

}  // namespace engine
