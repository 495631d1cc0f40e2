-- The label's functions and properties as scripts see them. The fixture gives the font `font` (DejaVu
-- Sans), run_frames(n), and two probes of what the last layout drew: vertex_count(label) and
-- vertex_color(label, i) (i from 0).
local F = DorvFramework.MeshUILabelFunction
local T = {}

local function near(a, b) return math.abs(a - b) < 1e-3 end
local function same(c, r, g, b, a) return near(c.r, r) and near(c.g, g) and near(c.b, b) and near(c.a, a) end

-- A board in front of the camera with one label below it; by_number adds the label by its number in the
-- component type table (58).
local function new_label(text, by_number)
  local board = GameObject.New("board")
  board.transform.position = Vector3.New(0, 0, 10)
  board:AddComponent("Pellux.MeshUIObject")
  local go = GameObject.New("label")
  go.transform:SetParent(board.transform, false)
  local label = by_number and DorvFramework.GameObjectFunction.AddComponnent(go, 58)
                or go:AddComponent("Pellux.MeshUILabel")
  label.Font = font
  if text then F.SetText(label, text) end
  return label, board
end

function T.text_and_width_follow_the_next_update()
  local label, board = new_label("Kestra")
  assert(label.Text == "Kestra")
  assert(F.GetTextWidth(label) == 0, "no layout before the root's update")
  run_frames(1)
  local w = F.GetTextWidth(label)
  assert(w > 0 and w == label.TextWidth)
  F.SetText(label, "Kestra Kestra")
  assert(F.GetTextWidth(label) == w, "still the previous text's width")
  run_frames(1)
  assert(F.GetTextWidth(label) > 2 * w)
  F.SetText(label, "[ff0000]Kestra[-]")
  F.SetFontSize(label, 36)
  assert(label.FontSize == 36)
  run_frames(1)
  assert(F.GetTextWidth(label) > 1.8 * w, "twice the size, about twice the width; tags take none")
  assert(vertex_count(label) == 6 * 4)
  Object.DestroyImmediate(board)
end

function T.colours_tags_and_gradient()
  local label, board = new_label("[00ff0080]K[-]e")
  F.SetTextColor(label, Color.New(0.25, 0.5, 0.75, 1))
  run_frames(1)
  assert(same(vertex_color(label, 0), 0, 1, 0, 128 * 0.003921569), "the tag's colour replaces the widget's")
  assert(same(vertex_color(label, 4), 0.25, 0.5, 0.75, 1), "after [-] the text colour")
  F.SetGradientTop(label, Color.New(1, 1, 0, 1))
  F.SetGradientBottom(label, Color.New(0, 0, 1, 1))
  assert(same(label.GradientTop, 1, 1, 0, 1) and same(label.GradientBottom, 0, 0, 1, 1))
  F.SetGradientActive(label, 7)
  assert(label.Gradient == true, "non-zero is on")
  run_frames(1)
  for q = 0, 1 do
    assert(same(vertex_color(label, 4 * q), 0, 0, 1, 1), "bottom")
    assert(same(vertex_color(label, 4 * q + 1), 1, 1, 0, 1), "top")
  end
  F.SetGradientActive(label, 0)
  assert(label.Gradient == false)
  Object.DestroyImmediate(board)
end

function T.effects_by_name()
  local label, board = new_label("Ke", true)
  local E = Pellux.MeshUILabel.Effect
  local counts = {{E.None, 8}, {E.Shadow, 16}, {E.Outline, 40}, {E.Outline8, 72}}
  for _, c in ipairs(counts) do
    label.EffectStyle = c[1]
    label.EffectDistance = Vector2.New(1, 1)
    run_frames(1)
    assert(vertex_count(label) == c[2], tostring(c[1]) .. ": " .. vertex_count(label))
  end
  Object.DestroyImmediate(board)
end

function T.a_missing_or_destroyed_label_does_nothing()
  F.SetText(nil, "x")
  F.SetFontSize(nil, 3)
  F.SetTextColor(nil, Color.New(1, 0, 0, 1))
  F.SetGradientTop(nil, Color.New(1, 0, 0, 1))
  F.SetGradientBottom(nil, Color.New(1, 0, 0, 1))
  F.SetGradientActive(nil, 1)
  assert(F.GetTextWidth(nil) == 0)
  local label, board = new_label("Kestra")
  run_frames(1)
  Object.DestroyImmediate(board)
  F.SetText(label, "x")
  F.SetGradientActive(label, 1)
  assert(F.GetTextWidth(label) == 0)
end

return T
