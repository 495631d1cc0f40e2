#pragma once
// The easing functions of the tweening library: each maps the elapsed fraction of a tween (0..1) to the
// fraction of the way from the start value to the end value. Back eases take the overshoot, elastic eases
// take it as their amplitude (with a period), flash eases as their number of flashes.
namespace engine::tween {

// In the order the scripts number them (0 to 37).
enum class Ease {
  Unset, Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InElastic, OutElastic, InOutElastic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
  Flash, InFlash, OutFlash, InOutFlash,
  InternalZero, InternalCustom,
};
constexpr int kEaseCount = 38;
constexpr float kDefaultOvershoot = 1.70158f;
// What Unset stands for: the library's default ease.
constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased fraction at elapsed fraction t (clamped to 0..1). period 0 takes the ease's own period.
// InternalZero reaches the end at once; InternalCustom (no curve given) is linear.
float Evaluate(Ease ease, float t, float overshoot = kDefaultOvershoot, float period = 0);

}  // namespace engine::tween
