-- The audio managers as scripts see them. The fixture gives two audio items, `audio_blip` and `audio_gong`,
-- each of one variant (weight 2, a 10 s clip, a fade-out of 0.5 s) with an item delay of 0.25 s, and
-- places the game audio manager in the scene.
local Framework = Kestra.AudioManager
local Game = Velk.AudioManager
local Fn = Velk.AudioManagerFunction
local T = {}

function T.items_and_framework_players()
  assert(audio_blip.Delay == 0.25)
  local sub = audio_blip:GetSubItem(0)
  assert(sub.Weight == 2 and sub.Clip.length == 10 and sub:GetFadeOutTime() == 0.5)
  assert(sub:GetVolume() == 1 and sub:GetPitch() == 1)
  assert(expect_logged("no variant 3") == 0)
  assert(audio_blip:GetSubItem(3).Weight == 0, "a default variant outside the list")
  assert(expect_logged("no variant 3") == 1)
  local p = Framework.Play(audio_blip)
  assert(p.IsPlaying and p:ToString() == "Blip")
  local wait = p:WaitFinish()
  assert(wait.keepWaiting)
  local at = Framework.Play(audio_gong, Vector3.New(1, 2, 3))
  local on = Framework.Play(audio_gong, GameObject.New("hero").transform)
  assert(at.IsPlaying and on.IsPlaying)
  Framework.PlayAndForget(audio_blip, Vector3.New(0, 0, 1))
  assert(Framework.InstanceExisted and Framework.Instance ~= nil)
  p:Stop()
  assert(p.IsPlaying, "fading out")
end

function T.setup_prepares_a_source_for_a_variant()
  local go = GameObject.New("speaker")
  go.transform.position = Vector3.New(4, 5, 6)
  local source = go:AddComponent("AudioSource")
  audio_gong:SetupAudioSource(source, audio_gong:GetSubItem(0))
  assert(source.clip.length == 10 and source.volume == 1 and source.pitch == 1 and source.time == 0)
  assert(go.transform.position.x == 0, "at the world origin")
  Object.DestroyImmediate(go)
end

function T.a_missing_item_plays_nothing()
  local p = Framework.Play(nil)
  assert(not p.IsPlaying and p:WaitFinish() == nil)
  assert(expect_logged("the audio item is missing") == 1)
end

function T.effects_follow_the_switch_and_its_event()
  local game = Game.Singleton()
  assert(game.EffectFlag and game.BgFlag)
  local heard = {}
  local id = game.OnEffectFlagChange:Add(function(flag) heard[#heard + 1] = flag end)
  game:SetEffectFlag(false)
  assert(game:PlayEffect(audio_blip) == nil, "switched off: nil")
  assert(Fn.PlayEffectByAudioItemWithPlayer(audio_blip) == nil)
  Fn.SetEffectFlag(1)
  Fn.SetEffectFlag(1)
  assert(#heard == 3 and heard[1] == false and heard[2] == true and heard[3] == true)
  game.OnEffectFlagChange:Remove(id)
  Fn.SetEffectFlag(0)
  assert(#heard == 3, "removed")
  Fn.SetEffectFlag(1)
  local fx = game:PlayEffect(audio_gong, Vector3.New(0, 1, 0))
  assert(fx.IsPlaying)
  fx:Stop()
  local held = Fn.PlayTransEffectByAudioItemWithPlayer(audio_blip, GameObject.New("target"))
  assert(held.IsPlaying and held:WaitFinish().keepWaiting)
  Fn.PlayPosEffectByAudioItem(audio_blip, Vector3.New(4, 0, 0))
end

function T.music_switch_and_requests()
  local game = Game.Singleton()
  game:PlayBg(audio_gong)
  Fn.PlayBgByAudioItem(audio_blip)
  Fn.SetBgFlag(0)
  assert(not game.BgFlag)
  game:PlayBg(audio_gong)
  Fn.SetBgFlag(1)
  Fn.StopBg()
  assert(game.BgFlag)
end

return T
