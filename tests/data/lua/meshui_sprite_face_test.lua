-- Mesh-UI sprites as scripts see them. The fixture makes `sprite`, a simple sprite of the atlas sprite
-- "frame" (40 x 30) on a 100 x 100 widget, and `gone`, a sprite whose object has been destroyed; after each
-- case it runs a frame and checks what the case says it drew.
local T = {}
local F = DorvFramework.MeshUISpriteFunction
local W = DorvFramework.MeshUIWidgetFunction

function T.snap_size_to_a_new_sprite()
  F.SetSpriteName(sprite, "pair")
  F.SetSnapSize(sprite)
  assert(W.GetWidth(sprite) == 30 and W.GetHeight(sprite) == 20, W.GetWidth(sprite) .. "x" .. W.GetHeight(sprite))
  -- A name the atlas lacks draws nothing and leaves the size alone.
  F.SetSpriteName(sprite, "no such sprite")
  F.SetSnapSize(sprite)
  assert(W.GetWidth(sprite) == 30)
  F.SetSpriteName(sprite, "frame")
  F.SetSnapSize(sprite)
  assert(W.GetWidth(sprite) == 40 and W.GetHeight(sprite) == 30)
end

-- The fixture reads the fill amount back: not clamped.
function T.fill_amount_is_stored_as_given()
  F.SetFillAmount(sprite, 1.5)
end

-- Scripts find a sprite by its number in the component type table (57), and it is a widget for the
-- widget functions.
function T.sprite_takes_the_widget_functions()
  local found = DorvFramework.GameObjectFunction.TryGetComponent(sprite.gameObject, 57)
  assert(found == sprite)
  W.SetWidthAndHeight(sprite, 64, 8)
  assert(W.GetWidth(sprite) == 64 and W.GetHeight(sprite) == 8)
end

function T.nil_and_destroyed_sprites_are_ignored()
  assert(IsNull(gone))
  F.SetSpriteName(nil, "pair")
  F.SetSnapSize(nil)
  F.SetFillAmount(nil, 0.5)
  F.SetSpriteName(gone, "pair")
  F.SetSnapSize(gone)
  F.SetFillAmount(gone, 0.5)
  assert(W.GetWidth(gone) == 0 and W.GetHeight(nil) == 0)
end

function T.bad_arguments_are_errors_in_the_script()
  local ok, err = pcall(F.SetFillAmount, sprite, "half")
  assert(not ok and type(err) == "string", tostring(err))
  ok, err = pcall(F.SetSpriteName, sprite, {})
  assert(not ok and type(err) == "string", tostring(err))
end

return T
