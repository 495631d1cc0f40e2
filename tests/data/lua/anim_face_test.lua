-- The animator and its animation events as scripts drive them. Each case calls reset(), which gives the
-- global `hero`: a fresh animator on a fresh object, playing Idle (loops, 1 s; the event "ready" at half
-- time, the action "idle_in" on entering) with a trigger "attack" to Attack (0.5 s, does not loop; the event
-- "hit" with "light" at half time) and back at its end; step(frames, seconds) runs frames of that length.
local Ext = Kestra.AnimatorExtensions
local cases = {}

function cases.parameters_by_name_and_hash()
  reset()
  hero:SetFloat("speed", 2.5)
  assert(hero:GetFloat(Animator.StringToHash("speed")) == 2.5)
  hero:SetInteger(Animator.StringToHash("combo"), 3)
  assert(hero:GetInteger("combo") == 3)
  hero:SetBool("armed", true)
  assert(hero:GetBool("armed") == true)
  hero:SetTrigger("attack")
  assert(hero:GetBool("attack") == true)
  hero:ResetTrigger("attack")
  assert(hero:GetBool("attack") == false)
  assert(hero.parameterCount == 4 and hero.layerCount == 1)
  assert(hero:GetLayerIndex("Base") == 0 and hero:GetLayerName(0) == "Base")
end

function cases.states_play_and_cross_fade()
  reset()
  step(1, 0)
  local info = hero:GetCurrentAnimatorStateInfo(0)
  assert(info:IsName("Idle") and info:IsName("Base.Idle") and info.loop)
  assert(info.shortNameHash == Animator.StringToHash("Idle"))
  assert(info.fullPathHash == Animator.StringToHash("Base.Idle"))
  step(2, 0.125)
  assert(hero:GetCurrentAnimatorStateInfo(0).normalizedTime == 0.25)
  hero.speed = 2
  step(1, 0.125)
  assert(hero:GetCurrentAnimatorStateInfo(0).normalizedTime == 0.5)
  hero.speed = 1
  hero:Play("Attack")
  step(1, 0.125)
  info = hero:GetCurrentAnimatorStateInfo(0)
  assert(info:IsName("Attack") and not info.loop and info.normalizedTime == 0.25 and info.length == 0.5)
  hero:CrossFadeInFixedTime("Idle", 0.25)
  step(1, 0.125)
  assert(hero:IsInTransition(0))
  assert(hero:GetNextAnimatorStateInfo(0):IsName("Idle"))
  step(1, 0.125)
  assert(not hero:IsInTransition(0))
  hero:CrossFade(Animator.StringToHash("Attack"), 0.5)
  step(1, 0.125)
  assert(hero:IsInTransition(0))
end

function cases.events_through_the_extensions()
  reset()
  local got = {}
  local handle = Ext.ListenEvent(hero, "hit", function(param, info)
    got[#got + 1] = param .. " " .. tostring(info:IsName("Attack")) .. " " .. info.normalizedTime
  end)
  assert(handle ~= nil)
  step(1, 0)
  hero:SetTrigger("attack")
  step(6, 0.125)
  assert(#got == 1 and got[1] == "light true 0.5", got[1])
  assert(hero:GetCurrentAnimatorStateInfo(0):IsName("Idle"), "back at the end of Attack")
  Ext.UnlistenEvent(hero, "hit", handle)
  hero:SetTrigger("attack")
  step(6, 0.125)
  assert(#got == 1, "no listener any more")
  assert(Ext.GetDispatcher(hero):ListenerCount("hit") == 0)
end

function cases.wait_event_fires_once()
  reset()
  local n = 0
  Ext.WaitEvent(hero, "ready", function(param) n = n + 1 end)
  step(1, 0)
  step(24, 0.125)  -- three passes of Idle
  assert(n == 1, n)
end

function cases.dispatcher_and_enter_actions()
  reset()
  local d = Ext.GetDispatcher(hero)
  assert(d == hero.gameObject:GetComponent("Kestra.AnimatorEventDispatcher"))
  local seen = {}
  d:ListenEvent("idle_in", function(param) seen[#seen + 1] = "in " .. param end)
  d:ListenEvent("custom", function(param, info) seen[#seen + 1] = param .. " " .. info.normalizedTime end)
  step(1, 0)
  d:DispatchEvent("custom", "by hand")
  d:DispatchEvent("custom", "with info", hero:GetCurrentAnimatorStateInfo(0))
  d:DispatchEvent("nobody", "x")
  assert(table.concat(seen, ", ") == "in idle, by hand 0, with info 0", table.concat(seen, ", "))
end

function cases.clips_by_name()
  reset()
  local clip = Ext.GetAnimationClip(hero, "Attack")
  assert(clip ~= nil and clip.name == "Attack" and clip.length == 0.5 and not clip.isLooping)
  assert(Ext.GetAnimationClip(hero, "Fly") == nil)
  assert(#hero.runtimeAnimatorController.animationClips == 2)
end

function cases.a_failing_listener_is_logged_and_play_goes_on()
  reset()
  Ext.ListenEvent(hero, "ready", function() error("listener broke") end)
  step(1, 0)
  step(6, 0.125)
  assert(expect_logged("listener broke") == 1)
  step(2, 0.125)
  assert(hero:GetCurrentAnimatorStateInfo(0).normalizedTime == 1)
end

return cases
