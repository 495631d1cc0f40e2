-- Effects as scripts use them. The fixture makes the effect manager ("Effects/Eff{0}", effect 1002 weighs 3)
-- over the effects of tests/data/effects. The cases run one after another; `scenario` is driven by the
-- fixture over frames: get an effect, reset its control, subscribe to its finish, place it, play it and
-- give it back on finish.
local EM = Velk.EffectManagerFunction
local EC = Kestra.EffectControlFunction
local T = {}

function T.control_functions_without_a_control()
  local getters = {EC.GetDuration, EC.GetFadeout, EC.GetPlaybackSpeed, EC.GetIsLooping, EC.GetIsPaused,
                   EC.GetIsStopped}
  for i, get in ipairs(getters) do assert(get(nil) == 0, i) end
  for _, op in ipairs({EC.Play, EC.Stop, EC.Pause, EC.Resume, EC.Reset, EC.EstimateDuration, EC.SimulateInit,
                       EC.SimulateStart}) do op(nil) end
  EC.SetIsLooping(nil, 1)
  EC.SetPlaybackSpeed(nil, 2)
  EC.Simulate(nil, 1)
  EC.SimulateDelta(nil, 1, 0.1)
  -- Subscribing without a control is logged and gives no handle; the calling script goes on.
  assert(EC.AddFinishEvent(nil, function() end) == nil)
  assert(expect_logged("EffectControlFunction::AddFinishEvent error!eff is null!") == 1)
  assert(EC.AddFadeoutEvent(nil, function() end) == nil)
  assert(expect_logged("EffectControlFunction::AddFadeoutEvent error!eff is null!") == 1)
  EC.RemoveFinishEvent(nil, nil)
end

function T.manager_budget_and_levels()
  assert(EM.GetFilterLevel() == 2)
  EM.SetFilterLevel(1)
  assert(Velk.EffectLevelFilter.Level == 1 and Velk.EffectLevelFilter.LevelType.Middle == 1)
  EM.SetFilterLevel(2)
  EM.RefreshAllLevelFilters()
  EM.SetWidget(5)
  assert(EM.GetWidget() == 5 and EM.CanPlay(1002) == 0 and EM.CanPlay(1001) == 1)
  local got = "pending"
  EM.GetEffect(1002, function(obj) got = obj end)
  assert(got == nil, "a filtered effect is nil at once")
  EM.SetWidget(0)
  assert(EM.GetMaxWidget() == 3)
  EM.RecycleEffect(nil)
  local mgr = Velk.EffectManager.Singleton()
  assert(mgr:getResPath(7) == "Effects/Eff7" and mgr:AssetId(7).AssetName == "7")
  assert(mgr:getEffWidget(1002) == 3 and mgr.Widget == 0)
end

function T.attacher_functions_without_an_attacher()
  local A = Velk.EffectAttacherFunction
  assert(A.GetLevel(nil) == -1)
  A.ChangeData(nil, "k", 1)
  A.CleanData(nil, "")
  A.ClearAllData(nil)
  A.SetAllVisible(nil, 1)
  A.SetVisible(nil, "k", 0)
  A.SetLevel(nil, 2)
  A.CombineData(nil, "k", nil, 0, 0)
  Velk.EffectLevelFilterFunction.SetLevel(nil, 1)
end

scenario = {}

function scenario.start()
  scenario.log = {}
  EM.GetEffect(1002, function(obj)
    assert(obj ~= nil and obj.name == "Eff1002")
    local ctl = obj:GetComponent("Kestra.EffectControl")
    EC.Reset(ctl)
    EC.AddFadeoutEvent(ctl, function() table.insert(scenario.log, "fade") end)
    EC.AddFinishEvent(ctl, function()
      table.insert(scenario.log, "finish")
      assert(EC.GetIsStopped(ctl) == 1)
      EM.RecycleEffect(obj)
      scenario.done = true
    end)
    obj.transform.position = Vector3.New(1, 2, 3)
    EC.SetPlaybackSpeed(ctl, 2)
    EC.Play(ctl)
    assert(EC.GetIsStopped(ctl) == 0 and EC.GetPlaybackSpeed(ctl) == 2)
    assert(EC.GetDuration(ctl) == 1 and EC.GetFadeout(ctl) == 0.5)
    scenario.obj, scenario.ctl = obj, ctl
  end)
end

-- After the first run: the effect is back in the pool; the second run goes through the control itself,
-- with a handler removed by its handle.
function scenario.check()
  assert(#scenario.log == 2 and scenario.log[1] == "fade" and scenario.log[2] == "finish", #scenario.log)
  assert(not scenario.obj.activeSelf, "given back to the pool")
  scenario.done = false
  EM.GetEffect(1002, function(obj)
    assert(obj == scenario.obj, "the pool's instance again")
    local ctl = scenario.ctl
    ctl:Reset()
    local gone = ctl:AddFinishEvent(function() error("a removed handler ran") end)
    ctl:RemoveFinishEvent(gone)
    local fade = EC.AddFadeoutEvent(ctl, function() error("a removed handler ran") end)
    EC.RemoveFadeoutEvent(ctl, fade)
    ctl:AddFinishEvent(function()
      assert(ctl.IsStopped and ctl.State == Kestra.EffectState.Stopped)
      EM.RecycleEffect(obj)
      scenario.done = true
    end)
    ctl.IsLooping = false
    ctl.PlaybackSpeed = 1
    ctl:Play()
    assert(ctl.State == Kestra.EffectState.Waiting and ctl.Duration == 1 and not ctl.IsPaused)
  end)
end
return T
