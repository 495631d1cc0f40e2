-- The scripts' tween functions; each function is one case. run_frames(n) steps the engine by n frames of
-- 0.25 s each, so a tween of 1 s ends after four.
local D = DorvFramework.DoTweenFunction
local T = {}

local function near(a, b) return math.abs(a.x - b.x) + math.abs(a.y - b.y) + math.abs(a.z - b.z) < 1e-3 end

function T.move_starts_from_the_given_value_and_calls_back_once_each()
  local go = GameObject.New("mover")
  local played, completed = 0, 0
  D.DoMove(go, Vector3.New(0, 0, 0), Vector3.New(4, 0, 0), 1, function() played = played + 1 end,
           function() completed = completed + 1 end, 1, 0)
  assert(near(go.transform.position, Vector3.New(0, 0, 0)), "placed at from at once")
  run_frames(2)
  assert(near(go.transform.position, Vector3.New(2, 0, 0)), "linear halfway")
  assert(played == 1 and completed == 0)
  run_frames(2)
  assert(near(go.transform.position, Vector3.New(4, 0, 0)) and completed == 1)
  run_frames(2)
  assert(played == 1 and completed == 1, "each once")
  Object.DestroyImmediate(go)
end

function T.without_callbacks_it_still_plays()
  local go = GameObject.New("plain")
  go.transform.localPosition = Vector3.New(1, 2, 3)
  D.DoLocalMoveX(go, 5, 1, nil, nil, 1, 0)
  assert(near(go.transform.localPosition, Vector3.New(1, 2, 3)), "no jump to a start value")
  run_frames(4)
  assert(near(go.transform.localPosition, Vector3.New(5, 2, 3)), "x only")
  D.DoScale(go, Vector3.New(1, 1, 1), Vector3.New(3, 3, 3), 1, nil, nil, 1, 0)
  D.DoRotate(go, Vector3.New(0, 0, 0), Vector3.New(0, 90, 0), 1, nil, nil, 7, 0)
  D.DoLocalMovePath(go, Vector3.New(0, 0, 0), Vector3.New(1, 0, 0), Vector3.New(1, 3, 0), 1, nil, nil, 0, 0)
  run_frames(2)
  -- paths take no ease: the library's default (out-quad) has them three quarters along at half time
  assert(near(go.transform.localPosition, Vector3.New(1, 2, 0)), "the path halfway")
  run_frames(2)
  assert(near(go.transform.localScale, Vector3.New(3, 3, 3)))
  assert(math.abs(go.transform.eulerAngles.y - 90) < 1e-2, "rotated")
  Object.DestroyImmediate(go)
end

function T.the_numbering_of_eases_modes_and_paths()
  assert(D.GetEaseType(0) == 0 and D.GetEaseType(1) == 1 and D.GetEaseType(37) == 37)
  assert(D.GetEaseType(38) == 28 and D.GetEaseType(-1) == 28, "anything else is in-out back")
  assert(D.GetRotateMode(3) == 3 and D.GetRotateMode(7) == 1 and D.GetRotateMode(-1) == 1)
  assert(D.GetPathType(0) == 0 and D.GetPathType(1) == 1 and D.GetPathType(5) == 1)
end

function T.alpha_needs_a_ui_widget()
  local go = GameObject.New("widget")
  local w = go:AddComponent("UIWidget")
  w.color = Color.New(0.2, 0.4, 0.6, 1)
  D.DoAlpha(go, 0, 1, 1, nil, nil, 1, 0)
  run_frames(2)
  local c = w.color
  assert(math.abs(c.a - 0.5) < 1e-3 and math.abs(c.r - 0.2) < 1e-3 and math.abs(c.b - 0.6) < 1e-3)
  local bare = GameObject.New("bare")
  local ok, err = pcall(D.DoAlpha, bare, 0, 1, 1, nil, nil, 1, 0)
  assert(not ok and tostring(err):find("no UI widget"), tostring(err))
  Object.DestroyImmediate(go)
  Object.DestroyImmediate(bare)
end

function T.kill_all_stops_without_completing_and_missing_objects_do_nothing()
  local go = GameObject.New("killed")
  local completed = 0
  D.DoLocalMove(go, Vector3.New(0, 0, 0), Vector3.New(4, 0, 0), 1, nil, function() completed = completed + 1 end, 1, 0)
  run_frames(1)
  D.DoKillAll()
  run_frames(4)
  assert(completed == 0 and near(go.transform.localPosition, Vector3.New(1, 0, 0)))
  D.DoMove(nil, Vector3.New(0, 0, 0), Vector3.New(1, 1, 1), 1, nil, nil, 1, 0)
  D.DoAlpha(nil, 0, 1, 1, nil, nil, 1, 0)
  D.Clear()
  Object.DestroyImmediate(go)
end

return T
