/*
 * Turns the elapsed fraction of a tween into its eased fraction. Evaluate clamps the input,
 * replaces Unset by the default ease and picks one formula per ease; the bounce, elastic and flash
 * curves share the helpers above it. Nothing is stored between calls, so equal arguments give
 * equal results. Back and elastic curves can leave the range 0 to 1 on their way, so a caller must
 * be ready to extrapolate.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>

namespace engine::tween {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = kPi / 2;
constexpr float kTwoPi = kPi * 2;

// Four parabolas of the same steepness, each shifted to its own lowest point. The added constants
// make neighbours meet at 1: at t = 2/2.75 the second gives 7.5625 * (0.5/2.75)^2 + 0.75 = 0.25 +
// 0.75, and the third 0.0625 + 0.9375.
float OutBounce(float t) {
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}

// The phase shift of an elastic ease; an amplitude below 1 is taken as 1.
float ElasticShift(float& amplitude, float p) {
  // The caller's amplitude is raised too, because asin(1 / amplitude) has no value below 1. At
  // exactly 1 both branches agree: asin(1) is a quarter turn, which gives p / 4.
  if (amplitude < 1) {
    amplitude = 1;
    return p / 4;
  }
  return p / kTwoPi * std::asin(1 / amplitude);
}

// Flashes: the value goes to the end and back `count` times (at least once); each leg is shaped by the
// variant. An even count ends where it started.
float FlashValue(float t, float count, int variant) {
  int legs = std::max(1, static_cast<int>(std::lround(count)));
  float pos = t * static_cast<float>(legs);
  // At t = 1 pos equals legs, and the cap keeps the last leg with s = 1 instead of opening a new
  // one. With count 3 and t = 0.5, pos is 1.5: leg 1, s 0.5, and variant 1 gives 1 - 0.25 = 0.75.
  int leg = std::min(legs - 1, static_cast<int>(pos));
  float s = pos - static_cast<float>(leg);
  float shaped = s;
  if (variant == 1) shaped = s * s;
  if (variant == 2) shaped = 1 - (1 - s) * (1 - s);
  if (variant == 3) shaped = s < 0.5f ? 2 * s * s : 1 - 2 * (1 - s) * (1 - s);
  return leg % 2 == 0 ? shaped : 1 - shaped;
}

}  // namespace

float Evaluate(Ease ease, float t, float overshoot, float period) {
  // Without the clamp, a t above 1 would take the square root of a negative number in the circular
  // eases.
  t = std::clamp(t, 0.0f, 1.0f);
  if (ease == Ease::Unset) ease = kDefaultEase;
  const float s = overshoot;
  switch (ease) {
    case Ease::Unset:
    case Ease::Linear:
    case Ease::InternalCustom: return t;
    case Ease::InternalZero: return 1;
    case Ease::InSine: return 1 - std::cos(t * kHalfPi);
    case Ease::OutSine: return std::sin(t * kHalfPi);
    case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1);
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return -t * (t - 2);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: { float u = t - 1; return u * u * u + 1; }
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 + 4 * (t - 1) * (t - 1) * (t - 1);
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: { float u = t - 1; return 1 - u * u * u * u; }
    case Ease::InOutQuart: { float u = t - 1; return t < 0.5f ? 8 * t * t * t * t : 1 - 8 * u * u * u * u; }
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: { float u = t - 1; return u * u * u * u * u + 1; }
    case Ease::InOutQuint: { float u = t - 1; return t < 0.5f ? 16 * t * t * t * t * t : 1 + 16 * u * u * u * u * u; }
    // The power does not reach 0 by itself (2^-10 is about 0.001), so the start is returned
    // exactly.
    case Ease::InExpo: return t == 0 ? 0 : std::pow(2.0f, 10 * (t - 1));
    case Ease::OutExpo: return t == 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      if (t == 0 || t == 1) return t;
      return t < 0.5f ? 0.5f * std::pow(2.0f, 20 * t - 10) : 1 - 0.5f * std::pow(2.0f, -20 * t + 10);
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: { float u = t - 1; return std::sqrt(1 - u * u); }
    case Ease::InOutCirc: {
      float u = t * 2;
      if (u < 1) return -0.5f * (std::sqrt(1 - u * u) - 1);
      u -= 2;
      return 0.5f * (std::sqrt(1 - u * u) + 1);
    }
    case Ease::InElastic: {
      if (t == 0 || t == 1) return t;
      float a = overshoot, p = period > 0 ? period : 0.3f;
      float shift = ElasticShift(a, p);
      float u = t - 1;
      return -(a * std::pow(2.0f, 10 * u) * std::sin((u - shift) * kTwoPi / p));
    }
    case Ease::OutElastic: {
      if (t == 0 || t == 1) return t;
      float a = overshoot, p = period > 0 ? period : 0.3f;
      float shift = ElasticShift(a, p);
      return a * std::pow(2.0f, -10 * t) * std::sin((t - shift) * kTwoPi / p) + 1;
    }
    case Ease::InOutElastic: {
      if (t == 0 || t == 1) return t;
      float a = overshoot, p = period > 0 ? period : 0.45f;
      float shift = ElasticShift(a, p);
      float u = t * 2 - 1;
      if (u < 0) return -0.5f * (a * std::pow(2.0f, 10 * u) * std::sin((u - shift) * kTwoPi / p));
      return a * std::pow(2.0f, -10 * u) * std::sin((u - shift) * kTwoPi / p) * 0.5f + 1;
    }
    // Dips below 0 first: t = 0.5 with s = 1.70158 gives 0.25 * (1.35079 - 1.70158), about -0.088.
    case Ease::InBack: return t * t * ((s + 1) * t - s);
    case Ease::OutBack: { float u = t - 1; return u * u * ((s + 1) * u + s) + 1; }
    case Ease::InOutBack: {
      float k = s * 1.525f, u = t * 2;
      if (u < 1) return 0.5f * (u * u * ((k + 1) * u - k));
      u -= 2;
      return 0.5f * (u * u * ((k + 1) * u + k) + 2);
    }
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) * 0.5f : OutBounce(2 * t - 1) * 0.5f + 0.5f;
    // The count is rounded: the default overshoot of 1.70158 makes two legs, so the value ends
    // where it started.
    case Ease::Flash: return FlashValue(t, overshoot, 0);
    case Ease::InFlash: return FlashValue(t, overshoot, 1);
    case Ease::OutFlash: return FlashValue(t, overshoot, 2);
    case Ease::InOutFlash: return FlashValue(t, overshoot, 3);
  }
  return t;
}

}  // namespace engine::tween
