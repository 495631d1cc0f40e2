WrapLuaCoroutine(function()
  Yield()
  local t = nil
  return t.x
end)
