/*
 * Starts tweens on an object's transform or widget for the scripts. The transform functions share
 * one path: fetch the live transform, return if there is none, write the start value where one is
 * given, create the tween, then attach ease and callbacks. Eased and Callbacks hand back the tween
 * they were given, so the calls nest. DoAlpha has no ready-made tween and builds one from a getter
 * and a setter.
 */
#include "script/DoTweenFunction.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/uikit/UIWidget.h"

namespace DorvFramework {
namespace {

using engine::tween::Tween;
using engine::tween::Tweens;

// The callbacks go on only when the script gave a function; the tween holds them until it ends.
Tween& Callbacks(Tween& tw, const engine::LuaFunctionRef& onPlay, const engine::LuaFunctionRef& onComplete) {
  // The lambda copies the function reference, because the caller's argument is gone by the time
  // the tween plays.
  if (onPlay) tw.OnPlay([onPlay] { onPlay.Call(); });
  if (onComplete) tw.OnComplete([onComplete] { onComplete.Call(); });
  return tw;
}

Tween& Eased(Tween& tw, int easetype, float overshoot) {
  return tw.SetEase(DoTweenFunction::GetEaseType(easetype), overshoot);
}

}  // namespace

void DoTweenFunction::DoMove(engine::GameObject* obj, engine::Vector3 from, engine::Vector3 to, float time, Fn func1,
                             Fn func2, int easetype, float overshoot) {
  engine::Transform* t = engine::LiveTransformOf(obj);
  if (!t) return;
  // The start is written before the tween is made, since the tween is told only the end. The
  // object jumps to `from` within this call.
  t->set_position(from);
  Callbacks(Eased(Tweens::Move(t, to, time), easetype, overshoot), func1, func2);
}

void DoTweenFunction::DoLocalMove(engine::GameObject* obj, engine::Vector3 from, engine::Vector3 to, float time,
                                  Fn func1, Fn func2, int easetype, float overshoot) {
  engine::Transform* t = engine::LiveTransformOf(obj);
  if (!t) return;
  t->set_localPosition(from);
  Callbacks(Eased(Tweens::LocalMove(t, to, time), easetype, overshoot), func1, func2);
}

// Takes no start value: the move begins wherever the object stands, and only the local x is given
// a target. DoLocalMoveY does the same for y.
void DoTweenFunction::DoLocalMoveX(engine::GameObject* obj, float endValue, float time, Fn func1, Fn func2,
                                   int easetype, float overshoot) {
  engine::Transform* t = engine::LiveTransformOf(obj);
  if (!t) return;
  Callbacks(Eased(Tweens::LocalMoveX(t, endValue, time), easetype, overshoot), func1, func2);
}

void DoTweenFunction::DoLocalMoveY(engine::GameObject* obj, float endValue, float time, Fn func1, Fn func2,
                                   int easetype, float overshoot) {
  engine::Transform* t = engine::LiveTransformOf(obj);
  if (!t) return;
  Callbacks(Eased(Tweens::LocalMoveY(t, endValue, time), easetype, overshoot), func1, func2);
}

void DoTweenFunction::DoScale(engine::GameObject* obj, engine::Vector3 from, engine::Vector3 to, float time, Fn func1,
                              Fn func2, int easetype, float overshoot) {
  engine::Transform* t = engine::LiveTransformOf(obj);
  if (!t) return;
  t->set_localScale(from);
  Callbacks(Eased(Tweens::Scale(t, to, time), easetype, overshoot), func1, func2);
}

// The integer before the last parameter is a rotate mode here, not an ease. No ease is set, and
// the unnamed last value is ignored, so the tween keeps its default ease.
void DoTweenFunction::DoRotate(engine::GameObject* obj, engine::Vector3 from, engine::Vector3 to, float time,
                               Fn func1, Fn func2, int rotateMode, float) {
  engine::Transform* t = engine::LiveTransformOf(obj);
  if (!t) return;
  // Start and end are both local Euler angles, matching the LocalRotate tween below.
  t->set_localEulerAngles(from);
  Callbacks(Tweens::LocalRotate(t, to, time, GetRotateMode(rotateMode)), func1, func2);
}

// The integer chooses the path type and the last value is ignored, so no ease is set here either.
void DoTweenFunction::DoLocalMovePath(engine::GameObject* obj, engine::Vector3 pos1, engine::Vector3 pos2,
                                      engine::Vector3 pos3, float time, Fn func1, Fn func2, int pathType, float) {
  engine::Transform* t = engine::LiveTransformOf(obj);
  if (!t) return;
  t->set_localPosition(pos1);
  // pos1 is the object's position already and is also passed as the first waypoint, so the path
  // begins without a jump.
  Callbacks(Tweens::LocalPath(t, {pos1, pos2, pos3}, time, GetPathType(pathType), 10), func1, func2);
}

void DoTweenFunction::DoAlpha(engine::GameObject* obj, float from, float to, float time, Fn func1, Fn func2,
                              int easetype, float overshoot) {
  // A missing or dead object returns quietly, unlike a live one without a widget, which throws.
  // The throw comes before any write, so the alpha is untouched.
  if (!obj || !obj->IsAlive()) return;
  auto* widget = obj->GetComponent<uikit::UIWidget>();
  if (!widget) throw std::runtime_error("DoAlpha: " + obj->name() + " has no UI widget");
  widget->color.a = from;
  // The lambdas hold a Ref rather than the raw pointer, as the widget may be destroyed while the
  // tween runs. The getter then reports 0 and the setter does nothing.
  engine::Ref<uikit::UIWidget> w(widget);
  Tween& tw = Tweens::To([w] { return w ? w->color.a : 0.0f; },
                         [w](float a) {
                           if (w) w->color.a = a;
                         },
                         to, time);
  // A tween made from two lambdas cannot tell which object it works on, so the widget is named as
  // its target here.
  tw.SetTarget(widget);
  Callbacks(Eased(tw, easetype, overshoot), func1, func2);
}

void DoTweenFunction::DoKillAll() { Tweens::KillAll(false); }

void DoTweenFunction::Clear() { Tweens::Clear(); }

engine::tween::Ease DoTweenFunction::GetEaseType(int easetype) {
  // The cast below takes the script's number as the enum's own value, so the two orders must stay
  // the same. The range test keeps -1, or kEaseCount itself, from becoming a value the enum does
  // not name.
  if (easetype < 0 || easetype >= engine::tween::kEaseCount) return engine::tween::Ease::InOutBack;
  return static_cast<engine::tween::Ease>(easetype);
}

engine::tween::RotateMode DoTweenFunction::GetRotateMode(int rotateMode) {
  // The literal 3 is the last mode accepted; a mode added to the enum stays out of the scripts'
  // reach until this bound is raised.
  if (rotateMode < 0 || rotateMode > 3) return engine::tween::RotateMode::FastBeyond360;
  return static_cast<engine::tween::RotateMode>(rotateMode);
}

engine::tween::PathType DoTweenFunction::GetPathType(int pathType) {
  return pathType == 0 ? engine::tween::PathType::Linear : engine::tween::PathType::CatmullRom;
}

}  // namespace DorvFramework
