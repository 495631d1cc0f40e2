-- An actor driven through its triggers from scripts; each function is one case. The host test made `actor`
-- (a move trigger on "dash", a flyer trigger on "shoot", a halt on "stop") and the globals raise(event,
-- param) and run_frames(n) (frames of a quarter second).
local F = Velk.ActorObjectFunction
local T = {}

function T.a_target_move_reaches_the_script_and_ends_with_the_param()
  local target = Vector3.New(0, 0, 2)
  local ended = {}
  F.SetMoveTargetPosGet(actor, function() return target end)
  F.SetMoveEndAction(actor, function(param) ended[#ended + 1] = param end)
  raise("dash", "fast")
  run_frames(3)
  assert(#ended == 1 and ended[1] == "fast", "ended once with the trigger's parameter")
  assert(actor.transform.position.z > 0.5, "moved towards the script's target")
  F.SetMoveTargetPosGet(actor, nil)
  raise("dash", "fast")
  run_frames(1)
  assert(#ended == 1, "no target function: a zero target, no move")
end

function T.flyer_events_reach_the_script_and_a_missing_target_answers_at_once()
  local heard, answered = {}, 0
  F.ListenFlyerEvent(actor, function(handle, param, kind)
    heard[#heard + 1] = {handle, param, kind}
    F.LaunchFlyer(actor, handle, nil, function() answered = answered + 1 end)
  end)
  raise("shoot", "")
  assert(#heard == 1 and heard[1][3] == 1 and heard[1][2] == "", "kind 1 is a flyer")
  assert(answered == 1, "without a target the callback runs at once")
  raise("shoot", "")
  assert(heard[2][1] == heard[1][1], "the handle stays the trigger's")
end

function T.halts_only_for_the_main_role_and_the_faces_on_missing_actors()
  raise("stop", "")
  assert(Time.timeScale == 1, "not the main role")
  F.SetMainRole(actor, 1)
  assert(actor.IsMainRole == true)
  raise("stop", "")
  assert(math.abs(Time.timeScale - 0.5) < 1e-6)
  run_frames(2)
  assert(Time.timeScale == 1, "back after the halt")
  F.SetMainRole(actor, 0)
  assert(F.GetRadius(actor) == 0.5 and F.GetRadius(nil) == 0)
  assert(F.GetTopPoint(actor) == nil and F.GetCenterPoint(nil) == nil)
  F.PlayHurt(nil, "slash", Vector3.New(0, 0, 0))
  F.SetEffectShowEnable(nil, 1)
  F.ChangeAction(nil, 4)
  F.Reset(actor)
  assert(actor.IsMainRole == false)
end

return T
