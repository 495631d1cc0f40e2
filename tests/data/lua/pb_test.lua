-- The pb module against bytes protoc wrote: decode must read what the text fixtures say, encode must give
-- bytes that read back the same; bad input gives nil and an error text. PB_DATA is the fixture folder;
-- PB_DUMP, when set, a folder the Lua encodings are written to (generate.sh decodes them with protoc).
local pb = require 'pb'

local function read(name)
  local f = assert(io.open(PB_DATA .. '/' .. name, 'rb'))
  local s = f:read('*a')
  f:close()
  return s
end

local loaded = false
local function loadGame()
  if not loaded then
    assert(pb.load(read('game.pb')) == true)
    loaded = true
  end
end

-- ---- protoc's text format, as far as the fixtures write it

local escapes = {n = '\n', r = '\r', t = '\t', ['"'] = '"', ["'"] = "'", ['\\'] = '\\'}

local function unescape(s)
  local out, i = {}, 1
  while i <= #s do
    local c = s:sub(i, i)
    local oct, hexDigits = s:match('^[0-7][0-7]?[0-7]?', i + 1), s:match('^x(%x%x?)', i + 1)
    if c ~= '\\' then
      out[#out + 1], i = c, i + 1
    elseif oct then
      out[#out + 1], i = string.char(tonumber(oct, 8)), i + 1 + #oct
    elseif hexDigits then
      out[#out + 1], i = string.char(tonumber(hexDigits, 16)), i + 2 + #hexDigits
    else
      local e = s:sub(i + 1, i + 1)
      out[#out + 1], i = escapes[e] or e, i + 2
    end
  end
  return table.concat(out)
end

-- A list of {name, value}; a value is {kind = 'string' | 'word' | 'number', text} or a nested list.
local function parseText(text)
  local pos = 1
  local function skip() pos = text:match('^[%s]*()', pos) end
  local function entries(closing)
    local list = {}
    while true do
      skip()
      if pos > #text then
        assert(not closing, 'unclosed message')
        return list
      end
      if text:sub(pos, pos) == '}' then
        assert(closing, 'unexpected }')
        pos = pos + 1
        return list
      end
      local name, after = text:match('^([%w_]+)%s*:?%s*()', pos)
      assert(name, 'field name expected at ' .. pos)
      pos = after
      local value
      if text:sub(pos, pos) == '{' then
        pos = pos + 1
        value = entries(true)
      elseif text:sub(pos, pos) == '"' then
        -- A quote inside the string is escaped: the string ends at the first quote that is not.
        local stop = pos + 1
        while text:sub(stop, stop) ~= '"' do stop = stop + (text:sub(stop, stop) == '\\' and 2 or 1) end
        value = {kind = 'string', unescape(text:sub(pos + 1, stop - 1))}
        pos = stop + 1
      else
        local word, stop = text:match('^([%w_%.%-%+]+)()', pos)
        assert(word, 'value expected at ' .. pos)
        value = {kind = word:match('^[%a_]') and 'word' or 'number', word}
        pos = stop
      end
      list[#list + 1] = {name, value}
    end
  end
  return entries(false)
end

-- ---- comparing a decoded table with parsed text

local matches

-- Exact: an integer number is compared digit by digit, a big integer decodes as its decimal string.
local function scalarMatches(v, tok)
  local text = tok[1]
  if tok.kind == 'string' then return v == text end
  if tok.kind == 'word' then
    if text == 'true' or text == 'false' then return v == (text == 'true') end
    return v == text
  end
  if type(v) == 'string' then return v == text end
  if type(v) ~= 'number' then return false end
  if text:find('[%.eE]') then return v == tonumber(text) end
  return string.format('%.0f', v) == text and v == math.floor(v)
end

local function valueMatches(v, tok, maps)
  if tok.kind then return scalarMatches(v, tok) end
  return type(v) == 'table' and matches(v, tok, maps)
end

local function keyOf(tok)
  if tok.kind == 'number' then return tonumber(tok[1]) end
  if tok.kind == 'word' then return tok[1] == 'true' end
  return tok[1]
end

-- maps names the map fields (a map and a repeated message read alike in text). Returns true or false and
-- what differs.
matches = function(t, entries, maps)
  local byName, order = {}, {}
  for _, e in ipairs(entries) do
    if not byName[e[1]] then
      byName[e[1]] = {}
      order[#order + 1] = e[1]
    end
    table.insert(byName[e[1]], e[2])
  end
  for k in pairs(t) do
    if not byName[k] then return false, 'decoded has ' .. tostring(k) .. ', the text does not' end
  end
  for _, name in ipairs(order) do
    local vals, v = byName[name], t[name]
    if maps[name] then
      if type(v) ~= 'table' then return false, name .. ': not a table' end
      local count = 0
      for _ in pairs(v) do count = count + 1 end
      if count ~= #vals then return false, name .. ': ' .. count .. ' entries' end
      for _, entry in ipairs(vals) do
        local key, value = entry[1][2], entry[2] and entry[2][2]
        if not valueMatches(v[keyOf(key)], value, maps) then return false, name .. '[' .. key[1] .. ']' end
      end
    elseif type(v) == 'table' and (#vals > 1 or v[1] ~= nil) then
      if #v ~= #vals then return false, name .. ': ' .. #v .. ' values, the text has ' .. #vals end
      for i, tok in ipairs(vals) do
        if not valueMatches(v[i], tok, maps) then return false, name .. '[' .. i .. ']: ' .. tostring(v[i]) end
      end
    else
      if #vals ~= 1 then return false, name .. ': one value, the text has ' .. #vals end
      if not valueMatches(v, vals[1], maps) then return false, name .. ': ' .. tostring(v) end
    end
  end
  return true
end

local function hex(s)
  return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end))
end

-- ---- wire bytes built here: varints, length-delimited and varint fields

local function varint(n)
  local s = ''
  repeat
    local b = n % 128
    n = math.floor(n / 128)
    s = s .. string.char(n > 0 and b + 128 or b)
  until n == 0
  return s
end
local function len(number, body) return varint(number * 8 + 2) .. varint(#body) .. body end
local function num(number, n) return varint(number * 8) .. varint(n) end

-- ---- the cases protoc encoded

-- sameBytes: the Lua encoding is protoc's byte for byte (no map, whose entries may come in any order).
local cases = {
  {name = 'player', type = 'game.Player', sameBytes = true},
  {name = 'scalars', type = '.game.Scalars', sameBytes = true},
  {name = 'maps', type = 'game.Player', maps = {stats = true, slots = true}},
  {name = 'record', type = 'legacy.Record', sameBytes = true},
}

local tests = {}

function tests.decodeReadsWhatProtocWrote()
  loadGame()
  for _, c in ipairs(cases) do
    local t, err = pb.decode(c.type, read(c.name .. '.bin'))
    assert(t, c.name .. ': ' .. tostring(err))
    local ok, diff = matches(t, parseText(read(c.name .. '.txt')), c.maps or {})
    assert(ok, c.name .. ': ' .. tostring(diff))
  end
end

function tests.encodeReadsBackTheSame()
  loadGame()
  for _, c in ipairs(cases) do
    local protocBytes = read(c.name .. '.bin')
    local bytes, err = pb.encode(c.type, assert(pb.decode(c.type, protocBytes)))
    assert(bytes, c.name .. ': ' .. tostring(err))
    if c.sameBytes then
      assert(bytes == protocBytes, c.name .. ': ' .. hex(bytes) .. ' is not protoc\'s ' .. hex(protocBytes))
    end
    local ok, diff = matches(assert(pb.decode(c.type, bytes)), parseText(read(c.name .. '.txt')), c.maps or {})
    assert(ok, c.name .. ': ' .. tostring(diff))
    if PB_DUMP then
      local f = assert(io.open(PB_DUMP .. '/' .. c.name .. '.bin', 'wb'))
      f:write(bytes)
      f:close()
    end
  end
end

function tests.valuesFromScript()
  loadGame()
  -- Enums by name or number; a number the enum does not name stays a number.
  local bytes = assert(pb.encode('game.Player', {class = 2, unlocked = {'MAGE', 1, 2, 9}}))
  local t = assert(pb.decode('game.Player', bytes))
  assert(t.class == 'ROGUE')
  assert(#t.unlocked == 4 and t.unlocked[1] == 'MAGE' and t.unlocked[2] == 'MAGE' and t.unlocked[4] == 9)
  -- 64-bit integers: numbers while a double holds them exactly, decimal strings in both directions.
  local wide = {
    {'i64', -2 ^ 63, -2 ^ 63}, {'i64', '-9223372036854775808', -2 ^ 63},
    {'i64', '9223372036854775807', '9223372036854775807'}, {'i64', 2 ^ 53 + 2, 2 ^ 53 + 2},
    {'i64', '9007199254740993', '9007199254740993'}, {'u64', '18446744073709551615', '18446744073709551615'},
    {'u64', 2 ^ 63, 2 ^ 63}, {'sf64', '-9007199254740993', '-9007199254740993'}, {'s64', -1, -1},
    {'f64', '18446744073709551614', '18446744073709551614'}, {'i32', -2 ^ 31, -2 ^ 31},
    {'u32', 2 ^ 32 - 1, 2 ^ 32 - 1}, {'s32', -2 ^ 31, -2 ^ 31}, {'sf32', 2 ^ 31 - 1, 2 ^ 31 - 1},
  }
  for _, w in ipairs(wide) do
    local out = assert(pb.decode('game.Scalars', assert(pb.encode('game.Scalars', {[w[1]] = w[2]}))))
    assert(out[w[1]] == w[3], w[1] .. ' ' .. tostring(w[2]) .. ' read back as ' .. tostring(out[w[1]]))
  end
  -- Proto3 leaves default values out, unless the field has presence; proto2 writes what it is given.
  assert(pb.encode('game.Player', {id = 0, name = '', class = 'WARRIOR', online = false, gold = 0}) == '')
  assert(pb.encode('game.Player', {level = 0}) == '\128\1\0')
  assert(pb.encode('game.Player', {email = ''}) == '\114\0')
  assert(pb.encode('game.Player', {pos = {}}) == '\34\0')
  assert(pb.encode('legacy.Record', {id = 1, zero = 0}) == '\8\1\48\0')
  -- Packed and unpacked forms are both read, whatever the field says.
  local record = assert(pb.decode('legacy.Record', '\8\1' .. '\26\2\1\2' .. '\32\5' .. '\32\6'))
  assert(#record.plain == 2 and record.plain[2] == 2 and #record.packed == 2 and record.packed[2] == 6)
  -- Nested tables; a message seen twice merges, a scalar seen twice keeps the last.
  t = assert(pb.decode('game.Player', '\106\4\10\2ab' .. '\106\2\16\5' .. '\8\1\8\2'))
  assert(t.guild.name == 'ab' and t.guild.rank == 5 and t.id == 2)
  -- Map values and keys that an entry leaves out are the defaults.
  t = assert(pb.decode('game.Player', '\66\0' .. '\74\2\8\3'))
  assert(t.stats[''] == 0 and next(t.slots[3]) == nil)
  -- Fields the table has but the type does not are not written.
  assert(pb.encode('game.Vec', {x = 0.5, w = 3}) == '\13\0\0\0\63')
end

function tests.unknownFieldsAreSkipped()
  loadGame()
  -- An older client reads the player's id and name and passes over the rest.
  local t = assert(pb.decode('game.PlayerLite', read('player.bin')))
  assert(t.id == 9001 and t.name == 'Aria')
  local count = 0
  for _ in pairs(t) do count = count + 1 end
  assert(count == 2)
  -- Every wire type, a group with a nested group among them, and a known number with the wrong wire type.
  local unknown = '\160\6\1' .. '\169\6' .. ('\0'):rep(8) .. '\178\6\2ab' .. '\189\6\0\0\0\0' ..
                  '\163\6' .. '\8\1' .. '\171\6\172\6' .. '\164\6' .. '\13\0\0\0\0'
  t = assert(pb.decode('game.PlayerLite', unknown .. '\8\7'))
  assert(t.id == 7 and t.name == nil)
end

-- Each: a type, bytes, a part of the error text.
local badBytes = {
  {'game.Nope', '', "unknown type 'game.Nope'"},
  {'game.Player', '\8', 'truncated value at byte 1'},
  {'game.Player', '\8\255\255\255\255\255\255\255\255\255\255\1', 'truncated value'},
  {'game.Player', '\18\5ab', 'truncated value'},
  {'game.Player', '\34\5\13\0', 'truncated message'},
  {'game.Player', '\34\3\13\0\0', 'truncated value at byte 3'},
  {'game.Player', '\50\3\1\2', 'truncated packed field'},
  {'game.Player', '\50\1\128', 'truncated packed field'},
  {'game.Player', '\66\3\10\5a', 'truncated value'},
  {'game.Player', '\66\9', 'truncated map entry'},
  {'game.Player', '\0\1', 'bad field tag at byte 1'},
  {'game.Player', '\8\1\255', 'bad field tag at byte 3'},
  {'game.Player', '\142\1', 'truncated or bad field'},
  {'game.Player', '\164\6', 'truncated or bad field'},
  {'game.Player', '\163\6\8\1', 'truncated or bad field'},
  {'game.Player', '\163\6\172\6', 'truncated or bad field'},
  {'game.Player', '\163\6' .. ('\163\6'):rep(200), 'truncated or bad field'},
}

-- Each case of {type, input, error text} must give nil and an error text that names the function.
local function expectErrors(fn, cases)
  for i, c in ipairs(cases) do
    local result, err = pb[fn](c[1], c[2])
    assert(result == nil and type(err) == 'string', fn .. ' case ' .. i .. ': ' .. tostring(result))
    assert(err:find('pb.' .. fn .. ': ', 1, true) == 1, err)
    assert(err:find(c[3], 1, true), fn .. ' case ' .. i .. ': ' .. err)
  end
end

function tests.badBytesGiveNilAndAnError()
  loadGame()
  expectErrors('decode', badBytes)
  -- Every shorter piece of a real message reads or fails cleanly.
  local bytes = read('player.bin')
  for n = 0, #bytes - 1 do
    local ok, t, err = pcall(pb.decode, 'game.Player', bytes:sub(1, n))
    assert(ok, 'raised: ' .. tostring(t))
    assert(t or type(err) == 'string')
  end
end

function tests.nestingIsBounded()
  loadGame()
  -- What the reference runtime reads (100 levels) reads here, and well past it up to the limit; deeper
  -- nodes fail with an error, not a crash.
  local function chain(depth)
    local body = ''
    for _ = 1, depth do body = len(2, body) end
    return body
  end
  for _, n in ipairs({100, 511}) do
    local t = assert(pb.decode('game.Node', chain(n)))
    local depth = 0
    while t.next do t, depth = t.next, depth + 1 end
    assert(depth == n, n .. ': ' .. depth)
    -- The same tree encodes back.
    assert(pb.encode('game.Node', assert(pb.decode('game.Node', chain(n)))) == chain(n))
  end
  local none, err = pb.decode('game.Node', chain(512))
  assert(none == nil and err:find('nested too deeply'), err)
  none, err = pb.decode('game.Node', chain(5000))
  assert(none == nil and err:find('nested too deeply'), err)
  -- A table that holds itself.
  local loop = {value = 1}
  loop.next = loop
  none, err = pb.encode('game.Node', loop)
  assert(none == nil and err:find('nested too deeply'), err)
end

-- Each: a type, a table, a part of the error text.
local badTables = {
  {'game.Nope', {}, "unknown type 'game.Nope'"},
  {'game.Player', {id = 'abc'}, "field 'id': bad integer string"},
  {'game.Player', {id = -1}, "field 'id': integer out of range"},
  {'game.Player', {id = '-1'}, "field 'id': integer out of range"},
  {'game.Player', {id = '18446744073709551616'}, 'integer out of range'},
  {'game.Player', {id = ''}, 'bad integer string'},
  {'game.Player', {id = true}, 'integer or decimal string expected, got boolean'},
  {'game.Player', {name = 5}, "field 'name': string expected, got number"},
  {'game.Player', {class = 'PALADIN'}, "unknown enum value 'PALADIN'"},
  {'game.Player', {class = 2 ^ 31}, 'integer out of range'},
  {'game.Player', {pos = 5}, "field 'pos': table expected, got number"},
  {'game.Player', {pos = {x = 'a'}}, "field 'x': number expected, got string"},
  {'game.Player', {items = {{id = -1}}}, "field 'id': integer out of range"},
  {'game.Player', {items = {1}}, 'table expected, got number'},
  {'game.Player', {scores = {1.5}}, "field 'scores': integer out of range"},
  {'game.Player', {scores = {0 / 0}}, 'integer out of range'},
  {'game.Player', {scores = 3}, 'table expected'},
  {'game.Player', {unlocked = {'MAGE', 'NOPE'}}, "unknown enum value 'NOPE'"},
  {'game.Player', {online = 1}, "field 'online': boolean expected, got number"},
  {'game.Player', {phone = '99999999999999999999'}, 'integer out of range'},
  {'game.Player', {phone = 2 ^ 63}, 'integer out of range'},
  {'game.Player', {stats = {str = 'x'}}, "field 'value': integer expected, got string"},
  {'game.Player', {stats = {[1] = 2}}, "field 'key': string expected, got number"},
  {'game.Player', {slots = {a = {}}}, "field 'key': integer expected, got string"},
  {'game.Player', {slots = {[1] = 5}}, "field 'value': table expected"},
  {'game.Scalars', {i32 = 2 ^ 31}, 'integer out of range'},
  {'game.Scalars', {u32 = -1}, 'integer out of range'},
  {'game.Scalars', {u64 = '-1'}, 'integer out of range'},
  {'game.Scalars', {i64 = '9223372036854775808'}, 'integer out of range'},
  {'game.Scalars', {i64 = '-9223372036854775809'}, 'integer out of range'},
  {'game.Scalars', {i64 = '12a'}, 'bad integer string'},
  {'game.Scalars', {d = '1'}, 'number expected, got string'},
  {'game.Scalars', {by = {}}, 'string expected, got table'},
}

function tests.badTablesGiveNilAndAnError()
  loadGame()
  expectErrors('encode', badTables)
end

-- ---- descriptor sets built here

-- FieldDescriptorProto: name 1, number 3, label 4, type 5, type_name 6.
local function field(name, number, ftype, typeName, label)
  return len(1, name) .. num(3, number) .. num(4, label or 1) .. (ftype and num(5, ftype) or '') ..
         (typeName and len(6, typeName) or '')
end
-- A descriptor set of one proto3 file in the package (x when left out) with the given messages: {name,
-- {fields}, more bytes of the message (its options)}.
local function fileSet(messages, package, syntax)
  local file = len(1, 'x.proto') .. len(2, package or 'x') .. len(12, syntax or 'proto3')
  for _, m in ipairs(messages) do
    local body = len(1, m[1])
    for _, f in ipairs(m[2]) do body = body .. len(2, f) end
    file = file .. len(4, body .. (m[3] or ''))
  end
  return len(1, file)
end

function tests.loadTellsWhereItFailed()
  local badField = field('b', 1, 11, '.x.Missing')
  local unresolved = fileSet({{'A', {badField}}})
  local duplicate = fileSet({{'A', {field('a', 1, 5), field('b', 1, 5)}}})
  local badDefault = fileSet({{'A', {field('a', 1, 5) .. len(7, 'abc')}}}, 'x', 'proto2')
  -- Each: the set, the position (when it is known here), a part of the error text.
  local cases = {
    {'\10\5', 1, 'truncated file descriptor at byte 1'},
    {'\10\1\18', 3, 'truncated string at byte 3'},
    {'\255', 1, 'bad field tag'},
    {'\10\3\34\1\10', 5, 'truncated string'},
    {unresolved, unresolved:find(badField, 1, true), "field 'b' of x.A: unknown type '.x.Missing'"},
    {duplicate, nil, 'field number 1 used twice in x.A'},
    {fileSet({{'A', {field('a', 1, 99)}}}), nil, 'unknown field type 99'},
    {fileSet({{'A', {field('a', 0, 5)}}}), nil, 'field number 0 out of range'},
    {fileSet({{'A', {field('', 1, 5)}}}), nil, 'a field without a name'},
    {fileSet({{'', {field('a', 1, 5)}}}), nil, 'a message without a name'},
    {fileSet({{'A', {field('e', 1, 14, '.x.A')}}}), nil, "unknown type '.x.A'"},
    {badDefault, nil, "field 'a' of x.A: bad default 'abc'"},
    {fileSet({{'A', {field('a', 1, 11, '.x.A') .. len(7, '1')}}}, 'x', 'proto2'), nil, 'cannot have one'},
  }
  for i, c in ipairs(cases) do
    local ok, pos, text = pb.load(c[1])
    assert(ok == false and type(pos) == 'number', 'case ' .. i .. ': ' .. tostring(ok))
    assert(pos >= 1 and pos <= #c[1], 'case ' .. i .. ': position ' .. pos)
    if c[2] then assert(pos == c[2], 'case ' .. i .. ': position ' .. pos .. ', expected ' .. c[2]) end
    assert(type(text) == 'string' and text:find('pb.load: ', 1, true) == 1, 'case ' .. i .. ': ' .. tostring(text))
    assert(text:find(c[3], 1, true), 'case ' .. i .. ': ' .. text)
  end
  -- Every shorter piece of protoc's set fails inside it, but where it ends just after a whole file.
  local game = read('game.pb')
  local failed = 0
  for n = 1, #game - 1 do
    local ok, pos = pb.load(game:sub(1, n))
    if not ok then
      assert(pos >= 1 and pos <= n, 'piece ' .. n .. ': position ' .. pos)
      failed = failed + 1
    end
  end
  assert(failed >= #game - 2)
  -- An empty set is a set with no files.
  assert(pb.load('') == true)
end

function tests.loadAddsAndReplacesTypes()
  loadGame()
  -- A set that fails changes nothing: game.Vec keeps its fields.
  assert(pb.load(fileSet({{'A', {field('v', 1, 11, '.game.Vec')}}, {'B', {field('b', 1, 11, '.x.Nope')}}})) == false)
  assert(pb.decode('x.A', '') == nil)
  -- A later set may use the types of an earlier one.
  assert(pb.load(fileSet({{'A', {field('v', 1, 11, '.game.Vec'), field('n', 2, 3)}}})) == true)
  local bytes = assert(pb.encode('x.A', {v = {x = 1}, n = 5}))
  local t = assert(pb.decode('.x.A', bytes))
  assert(t.v.x == 1 and t.n == 5)
  -- Loading a type again replaces it, also for fields of other types that refer to it.
  assert(pb.load(fileSet({{'C', {field('a', 1, 11, '.x.A')}}})) == true)
  assert(pb.load(fileSet({{'A', {field('label', 2, 9)}}})) == true)
  t = assert(pb.decode('x.C', '\10\7' .. '\18\5hello'))
  assert(t.a.label == 'hello' and t.a.n == nil)
  -- The game types are still there.
  assert(pb.decode('game.Vec', '\13\0\0\128\63').x == 1)
  -- A set that gives a type of an earlier set a shape its users cannot take (a map entry without its key)
  -- fails where it defines that type, and changes nothing.
  local mapEntryOption = len(7, num(7, 1))
  local entry = len(1, 'StatsEntry') .. len(2, field('value', 2, 5)) .. mapEntryOption
  local set = fileSet({{'StatsEntry', {field('value', 2, 5)}, mapEntryOption}}, 'game.Player')
  local ok, pos = pb.load(set)
  assert(ok == false and pos == set:find(entry, 1, true), tostring(pos))
  assert(pb.decode('game.Player', '\66\7\10\3str\16\12').stats.str == 12)
end

function tests.oneofKeepsTheLastMemberOnTheWire()
  loadGame()
  local email, phone = len(14, 'a@b'), num(15, 5)
  local number, text, record = num(20, 3), len(21, 'hi'), len(22, num(1, 9))
  -- Each: type, bytes, the member set, its value (a message member by its id), the members left out.
  local cases = {
    {'game.Player', email .. phone, 'phone', 5, {'email'}},
    {'game.Player', phone .. email, 'email', 'a@b', {'phone'}},
    {'game.Player', email .. phone .. email, 'email', 'a@b', {'phone'}},
    {'legacy.Defaults', number .. record, 'record', 9, {'num', 'text'}},
    {'legacy.Defaults', record .. text, 'text', 'hi', {'num', 'record'}},
    {'legacy.Defaults', record .. number .. text .. number, 'num', 3, {'text', 'record'}},
  }
  for i, c in ipairs(cases) do
    local t = assert(pb.decode(c[1], c[2]))
    local v = t[c[3]]
    if type(v) == 'table' then v = v.id end
    assert(v == c[4], 'case ' .. i .. ': ' .. c[3] .. ' is ' .. tostring(v))
    for _, other in ipairs(c[5]) do assert(t[other] == nil, 'case ' .. i .. ': ' .. other .. ' is set too') end
  end
  -- A message member seen twice in a row still merges.
  local t = assert(pb.decode('legacy.Defaults', len(22, num(1, 9)) .. len(22, len(2, 'x'))))
  assert(t.record.id == 9 and t.record.label == 'x')
end

function tests.absentProto2FieldsReadAsDefaults()
  loadGame()
  local float01 = assert(pb.decode('game.Vec', assert(pb.encode('game.Vec', {x = 0.1})))).x
  local t = assert(pb.decode('legacy.Defaults', ''))
  local expected = {
    i32 = -7, u64 = '18446744073709551615', i64 = '-9007199254740993', d = -1 / 0, f = float01, b = true,
    s = 'h\195\169llo', by = '\1\\\255', kind = 'KIND_B', first = 'KIND_A', zero = 0, empty = '',
  }
  for k, v in pairs(expected) do assert(t[k] == v, k .. ' is ' .. tostring(t[k])) end
  -- Messages, repeated fields and oneof members stay absent.
  for k in pairs(t) do assert(expected[k] ~= nil, k .. ' is set') end
  -- Present values win over the defaults; a proto2 field without one reads as its type's zero.
  t = assert(pb.decode('legacy.Defaults', num(1, 5) .. num(6, 0) .. len(7, '')))
  assert(t.i32 == 5 and t.b == false and t.s == '' and t.u64 == '18446744073709551615')
  t = assert(pb.decode('legacy.Record', num(1, 1)))
  assert(t.label == '' and t.kind == 'KIND_A' and t.zero == 0 and t.plain == nil)
  -- Proto3 leaves absent fields out.
  assert(next(assert(pb.decode('game.Scalars', ''))) == nil)
end

function tests.proto3StringsAreUtf8()
  loadGame()
  local bad = {'\255', 'a\128', '\192\128', '\195', '\226\130', '\237\160\128', '\244\144\128\128', '\248\136\128\128\128'}
  local good = {'', 'plain', 'h\195\169llo', '\226\130\172', '\240\159\152\128', '\244\143\191\191', '\0'}
  for i, s in ipairs(bad) do
    local none, err = pb.decode('game.Player', len(2, s))
    assert(none == nil and err:find("invalid UTF-8 in string field 'name' at byte 1", 1, true), i .. ': ' .. tostring(err))
    none, err = pb.encode('game.Player', {name = s})
    assert(none == nil and err:find("field 'name': string is not valid UTF-8", 1, true), i .. ': ' .. tostring(err))
    -- Map keys and repeated message fields are checked alike.
    none, err = pb.encode('game.Player', {stats = {[s] = 1}})
    assert(none == nil and err:find('not valid UTF-8', 1, true), i .. ': ' .. tostring(err))
    none, err = pb.decode('game.Player', len(5, len(2, s)))
    assert(none == nil and err:find('invalid UTF-8', 1, true), i .. ': ' .. tostring(err))
    -- Bytes, and proto2 strings, take any bytes.
    assert(pb.decode('game.Player', len(10, s)).token == s)
    assert(pb.decode('legacy.Record', num(1, 1) .. len(2, s)).label == s)
    assert(pb.encode('legacy.Record', {id = 1, label = s}) == num(1, 1) .. len(2, s))
  end
  for i, s in ipairs(good) do
    local bytes = assert(pb.encode('game.Player', {name = s}))
    assert(assert(pb.decode('game.Player', bytes)).name == (s ~= '' and s or nil), i)
  end
end

function tests.requiredFieldsMustBeThere()
  loadGame()
  -- Each: the function, the type, the input.
  local cases = {
    {'encode', 'legacy.Record', {label = 'x'}},
    {'decode', 'legacy.Record', len(2, 'x')},
    {'encode', 'legacy.Defaults', {rec = {}}},
    {'decode', 'legacy.Defaults', len(13, '')},
    {'encode', 'legacy.Defaults', {record = {label = 'x'}}},
    {'decode', 'legacy.Defaults', len(22, len(2, 'x'))},
  }
  for i, c in ipairs(cases) do
    local none, err = pb[c[1]](c[2], c[3])
    assert(none == nil and err:find("missing required field 'id' of legacy.Record", 1, true), i .. ': ' .. tostring(err))
  end
  assert(pb.decode('legacy.Defaults', len(13, num(1, 4))).rec.id == 4)
  assert(pb.encode('legacy.Defaults', {rec = {id = 4}}) == len(13, num(1, 4)))
end

return tests
