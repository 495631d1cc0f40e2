-- The tools as scripts see them. The fixture sets `tmp` (a fresh folder) and `persistent` (the
-- application's persistent folder); each function is one case, using plain asserts.
local Tools = DorvFramework.Tools
local Util = Velk.Util
local UtilEx = Velk.OldPrjAdapter.UtilEx
local FileToolFunction = Velk.FileToolFunction
local T = {}

local function near(a, b) return math.abs(a - b) < 1e-6 end

function T.format_string()
  local cases = {
    {"{0}-{1}", {"a", 2}, "a-2"},
    {"{0}{1}{2}", {"x", 1.5, true}, "x1.5True"},
    {"{1}{0}", {"a", "b"}, "ba"},
    {"{{0}} {0}", {7}, "{0} 7"},
  }
  for _, c in ipairs(cases) do
    local got = Tools.formatString(c[1], c[2])
    assert(got == c[3], c[1] .. " as a list gave " .. got)
    got = Tools.formatString(c[1], unpack(c[2]))
    if #c[2] > 0 then assert(got == c[3], c[1] .. " as arguments gave " .. got) end
  end
  assert(Tools.formatString("{0}|{1}", nil, false) == "|False")
  -- Format strings apply to numbers (whole numbers as integers), not to texts.
  local formatted = {
    {"{0:F2}", 3.14159, "3.14"}, {"{0:X2}", 255, "FF"}, {"{0:x}", -1, "ffffffff"}, {"{0:D3}", 7, "007"},
    {"{0:N0}", 1234567, "1,234,567"}, {"{0,5}|{0,-4}|", "ab", "   ab|ab  |"}, {"{0:F2}", "text", "text"},
    {"{0:P1}", 0.125, "12.5 %"}, {"{0:E2}", 1500, "1.50E+003"},
  }
  for _, c in ipairs(formatted) do
    local got = Tools.formatString(c[1], c[2])
    assert(got == c[3], c[1] .. " gave " .. got)
  end
  -- A malformed format, or a placeholder without argument, is an error to the script.
  local malformed = {
    {"[{0}]", {}, "Index"}, {"{0", {1}, "format"}, {"}", {1}, "format"}, {"{0:Q}", {1}, "specifier"},
    {"{0:X}", {2.5}, "specifier"},
  }
  for _, c in ipairs(malformed) do
    local ok, err = pcall(Tools.formatString, c[1], c[2])
    assert(not ok and tostring(err):find(c[3]), c[1] .. " gave " .. tostring(err))
  end
  assert(Tools.formatString("{0}", Vector3.New(1, 2, 3)):find("^%("), "a vector is one argument")
end

function T.colours_and_distances()
  assert(Tools.ColorToBBCode(Color.New(1, 0.5, 0, 0.2)) == "[FF7F00]")
  assert(Tools.ColorToBBCode(Color.New(0, 0, 1, 1)) == "[0000FF]")
  assert(Tools.isDisLonger(2, Vector3.New(0, 0, 0), Vector3.New(1.9, 0, 0)) == true)
  assert(Tools.isDisLonger(2, Vector3.New(0, 0, 0), Vector3.New(2, 0, 0)) == false)
  assert(Tools.isDisLonger(2, Vector3.New(1, 1, 1), Vector3.New(2, 2, 2)) == true)
end

function T.path_helpers()
  local names = {
    {"a/b/c.txt", "c"}, {"c.tar.gz", "c.tar"}, {"a/b/noext", "noext"}, {"a.b/file", "file"}, {"plain", "plain"},
  }
  for _, c in ipairs(names) do
    assert(Tools.GetPathFileName(c[1]) == c[2], c[1] .. " gave " .. tostring(Tools.GetPathFileName(c[1])))
  end
  local folders = {{"a/b/c.txt", "a/b/"}, {"a\\b\\c.txt", "a\\b\\"}, {"a/b\\c", "a/"}}
  for _, c in ipairs(folders) do assert(Tools.GetPathForder(c[1]) == c[2], c[1]) end
  assert(Tools.GetPathForder("bare") == nil)
  assert(expect_logged("Tool::GetPathForder error!invalid file path=bare") == 1)
end

function T.whole_words_are_literal()
  local cases = {
    {"the cat sat", "cat", 1},
    {"concatenate", "cat", 0},
    {"a.b a.b axb", "a.b", 2},   -- "." is a dot, not any character
    {"x (y) z", "(y", 0},
    {"1+1 11", "1+1", 1},
    {"cat Cat cat", "cat", 2},
  }
  for _, c in ipairs(cases) do
    assert(Tools.GetWholeWordMatchCount(c[1], c[2]) == c[3], c[1] .. " / " .. c[2])
    assert(Tools.IsWholeWordMatch(c[1], c[2]) == (c[3] > 0), c[1] .. " / " .. c[2])
  end
end

function T.hierarchy()
  local root = GameObject.New("root")
  local child = GameObject.New("child")
  child.transform.parent = root.transform
  local grand = GameObject.New("grand")
  grand.transform.parent = child.transform
  assert(Tools.FindChildPath(grand.transform, root.transform) == "child/grand")
  assert(Tools.FindChildPath(grand.transform, nil) == "root/child/grand")
  assert(Tools.FindChildPath(nil, root.transform) == nil)
  Tools.setLayerRecursively(root, 9)
  assert(root.layer == 9 and grand.layer == 9)
  Tools.setLayerRecursively(nil, 3)
  assert(Util.Child(root, "child/grand") == grand)
  assert(Util.Child(root, "nothing") == nil)
  assert(Util.Peer(child, "child") == child)
  assert(Util.Peer(root, "x") == nil)
  assert(expect_logged("Util::Peer error!") == 1)
  local holder = Util.AddComponent(root, "DorvFramework", "DataHolder")
  assert(holder ~= nil and holder.gameObject == root)
  Object.DestroyImmediate(root)
end

function T.conversions()
  local ints = {
    {nil, 0}, {true, 1}, {false, 0}, {42, 42}, {"42", 42}, {" -7 ", -7}, {2.5, 2}, {3.5, 4}, {-2.5, -2},
    {2147483647, 2147483647},
  }
  for _, c in ipairs(ints) do assert(Util.Int(c[1]) == c[2], tostring(c[1])) end
  local bad = {"12.5", "abc", "", 2147483648, 3e10, 0 / 0}
  for _, v in ipairs(bad) do assert(Util.Int(v) == 0, tostring(v)) end
  assert(expect_logged("Util::Int error!") == #bad)
  assert(Util.Long("-12345678901") == -12345678901)
  assert(Util.Long(2 ^ 40 + 0.5) == 2 ^ 40, "ties go to the even neighbour")
  assert(Util.Long("9223372036854775808") == 0 and expect_logged("Util::Long error!") == 1)
  local floats = {{1.2345, 1.23}, {"2.5", 2.5}, {0.125, 0.12}, {0.375, 0.38}, {-1.005, -1}, {nil, 0}, {true, 1}}
  for _, c in ipairs(floats) do
    assert(near(Util.Float(c[1]), c[2]), tostring(c[1]) .. " gave " .. Util.Float(c[1]))
  end
  assert(Util.Float("x") == 0 and expect_logged("Util::Float error!not a number: x") == 1)
  local ok, err = pcall(Util.Int, {})
  assert(not ok and err:find("number or string expected"), err)
  assert(Util.Uid("role_1001") == "1001" and Util.Uid("a_b_c") == "c" and Util.Uid("plain") == "plain")
  assert(Util.GetTime() > 1.7e12)
  assert(Util.CheckEnvironment() == true)
  Util.BeginSample("x")
  Util.EndSample()
end

function T.random_ranges()
  local seenMax = false
  for _ = 1, 300 do
    local i = Util.Random(1, 3)
    assert(i == 1 or i == 2, "integers come from [min, max)")
    local r = Util.Random(1.5, 2.5)
    assert(r >= 1.5 and r <= 2.5)
    seenMax = seenMax or i == 3
  end
  assert(not seenMax)
end

function T.digests()
  assert(Util.md5("abc") == "900150983cd24fb0d6963f7d28e17f72")
  assert(UtilEx.md5Data("") == "d41d8cd98f00b204e9800998ecf8427e")
  assert(Util.md5("héllo") == UtilEx.md5Data("héllo"))
  FileToolFunction.WriteFile(tmp .. "/digest.bin", "\1\2\3")
  assert(Util.md5file(tmp .. "/digest.bin") == "5289df737df57326fcdd22597afb1fac")
  local ok, err = pcall(Util.md5file, tmp .. "/none.bin")
  assert(not ok and err:find("md5file() fail, error:", 1, true), err)
end

function T.file_tools_on_a_folder()
  local base = tmp .. "/files"
  FileToolFunction.WriteFile(base .. "/deep/er/a.bin", "a\0b")
  assert(FileToolFunction.IsExitFile(base .. "/deep/er/a.bin") == true)
  assert(FileToolFunction.ReadFile(base .. "/deep/er/a.bin") == "a\0b", "bytes with a zero byte survive")
  assert(FileToolFunction.ReadFile(base .. "/missing") == nil)
  assert(FileTool.ReadFile(base .. "/missing2") == nil)
  assert(expect_logged("文件不存在！") == 2)
  FileToolFunction.MoveFile(base .. "/deep/er/a.bin", base .. "/moved/b.bin")
  assert(FileToolFunction.IsExitFile(base .. "/deep/er/a.bin"), "the source stays")
  assert(FileToolFunction.ReadFile(base .. "/moved/b.bin") == "a\0b")
  FileToolFunction.MoveFile(base .. "/none", base .. "/moved/c.bin")
  assert(not FileToolFunction.IsExitFile(base .. "/moved/c.bin"))
  FileToolFunction.RemoveFile(base .. "/moved/b.bin")
  FileToolFunction.RemoveFile(base .. "/moved/b.bin")
  assert(FileToolFunction.IsExitFile(base .. "/moved/b.bin") == false)
  assert(FileTool.WriteFile(nil, base .. "/x") == false)
  assert(FileTool.WriteFile("x", "") == false)
  assert(FileTool.WriteFile("xyz", base .. "/y") == true and FileTool.ReadFile(base .. "/y") == "xyz")
  FileToolFunction.DeleteFloder(base)
  assert(not FileToolFunction.IsExitFile(base .. "/y"))
  FileToolFunction.DeleteFloder(base)
end

function T.text_files()
  local p = tmp .. "/t/x.txt"
  assert(UtilEx.writeText(p, "héllo") == true)
  assert(UtilEx.readText(p) == "héllo")
  assert(UtilEx.writeText(p, "ab") == true, "an existing file is replaced")
  assert(FileTool.ReadFile(p) == "ab", "UTF-8 without a byte-order mark")
  assert(UtilEx.readText(tmp .. "/t/none.txt") == "")
  local marked = {
    {"\239\187\191hé", "hé"},                       -- UTF-8
    {"\255\254h\0\233\0", "hé"},                    -- UTF-16 little-endian
    {"\254\255\0h\0\233", "hé"},                    -- UTF-16 big-endian
    {"\255\254=\216\0\222", "\240\159\152\128"},    -- a surrogate pair
    {"\255\254\0\0h\0\0\0", "h"},                   -- UTF-32 little-endian
  }
  for i, c in ipairs(marked) do
    FileToolFunction.WriteFile(tmp .. "/bom" .. i, c[1])
    assert(UtilEx.readText(tmp .. "/bom" .. i) == c[2], "byte-order mark case " .. i)
  end
  assert(UtilEx.getDataPath() == persistent .. "/")
end

function T.platform()
  local P = Velk.OldPrjAdapter.PlatformAdapter
  assert(P.getTargetPlatform() == P.Platform.PLATFORM_OS_ANDROID and P.Platform.PLATFORM_OS_ANDROID == 2)
  assert(PlatformAdapter == P)
  assert(P.Platform.PLATFORM_OS_WINDOWS == 0 and P.Platform.PLATFORM_OS_IPAD == 4)
end

function T.logging()
  Util.Log("plain line")
  Util.LogWarning("warned line")
  Util.LogError("failed line")
  assert(expect_logged("plain line") == 1 and expect_logged("warned line") == 1)
  assert(expect_logged("failed line") == 1)
end

return T
