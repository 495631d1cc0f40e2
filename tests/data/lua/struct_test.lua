-- The struct module: packing round trips, sizes, positions and the errors it raises.
local struct = require 'struct'
local ffi = require 'ffi'

local function hex(s)
  return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end))
end

local function unhex(h)
  return (h:gsub('%s', ''):gsub('..', function(b) return string.char(tonumber(b, 16)) end))
end

local function fails(pattern, f, ...)
  local ok, err = pcall(f, ...)
  assert(not ok, 'no error, expected ' .. pattern)
  assert(tostring(err):find(pattern, 1, true), 'expected "' .. pattern .. '", got: ' .. tostring(err))
end

local tests = {}

-- Each case: a format, its values, the bytes they pack into, and what unpacking them gives when that is
-- not the values. Formats without variable parts must also have that size.
local roundTrips = {
  {'>i4', {1}, '00000001'},
  {'<i4', {-2}, 'feffffff'},
  {'>h', {-1}, 'ffff'},
  {'<H', {65535}, 'ffff'},
  {'b', {-128}, '80'},
  {'B', {255}, 'ff'},
  {'>bB', {-1, 1}, 'ff01'},
  {'>i3', {-5}, 'fffffb'},
  {'<I3', {0x123456}, '563412'},
  {'>I1', {200}, 'c8'},
  {'<i8', {-2 ^ 63}, '0000000000000080'},
  {'>I8', {2 ^ 64 - 2048}, 'fffffffffffff800'},
  {'>i8', {2 ^ 53 + 2}, '0020000000000002'},
  -- Wider than 64 bits: sign- or zero-filled.
  {'<i16', {-1}, string.rep('ff', 16)},
  {'>i12', {-2}, string.rep('ff', 11) .. 'fe'},
  {'>I16', {1}, string.rep('00', 15) .. '01'},
  {'<I10', {2 ^ 63}, '00000000000000800000'},
  {'<i32', {5}, '05' .. string.rep('00', 31)},
  {'<f', {1.5}, '0000c03f'},
  {'>f', {-2}, 'c0000000'},
  {'>d', {-0.1}, 'bfb999999999999a'},
  {'<d', {1 / 0}, '000000000000f07f'},
  {'s', {'abc'}, '61626300'},
  {'s', {''}, '00'},
  {'c3', {'xyz'}, '78797a'},
  -- A bare 'c' is one character; only "c0" takes its length from the value before it.
  {'c', {'a'}, '61'},
  {'cc3b', {'x', 'abc', -1}, '78616263ff'},
  {'>c B c0', {'z', 2, 'hi'}, '7a026869', {'z', 'hi'}},
  {'>Bc0', {3, 'abc'}, '03616263', {'abc'}},
  {'>Bc0 B', {3, 'abc', 9}, '0361626309', {'abc', 9}},
  {'>bxh', {1, 2}, '01000002'},
  -- Alignment: each number to min(its size, the maximum alignment); padding is zero.
  {'<!4 b i4', {1, 2}, '0100000002000000'},
  {'<!2 b d', {1, 0}, '01000000000000000000'},
  {'<!8 b h b i8', {1, 2, 3, 4}, '0100020003000000' .. '0400000000000000'},
  {'<! b d', {1, 0}, '01' .. string.rep('00', 15)},
  {'<!4 b i3', {1, 2}, '0100020000'},
  {'<!4 b s b', {1, 'a', 2}, '01610002'},
  {'<!4 >i2 <i2', {1, 1}, '00010100'},
  -- Spaces are ignored.
  {' < i2   i2 ', {1, 2}, '01000200'},
}

function tests.roundTrips()
  for _, c in ipairs(roundTrips) do
    local fmt, values, expected = c[1], c[2], c[3]
    local packed = struct.pack(fmt, unpack(values))
    assert(hex(packed) == expected, fmt .. ': packed ' .. hex(packed) .. ', expected ' .. expected)
    local out = {struct.unpack(fmt, packed)}
    local want = c[4] or values
    assert(#out == #want + 1, fmt .. ': ' .. #out .. ' results')
    for i, v in ipairs(want) do
      assert(out[i] == v, fmt .. ': value ' .. i .. ' is ' .. tostring(out[i]))
    end
    assert(out[#out] == #packed + 1, fmt .. ': next position ' .. tostring(out[#out]))
    if not fmt:find('s') and not fmt:find('c0') then
      assert(struct.size(fmt) == #packed, fmt .. ': size ' .. struct.size(fmt))
    end
  end
end

function tests.nativeSizesAndOrder()
  assert(struct.size('l') == ffi.sizeof('long'))
  assert(struct.size('L') == ffi.sizeof('unsigned long'))
  assert(struct.size('T') == ffi.sizeof('size_t'))
  assert(struct.size('h') == ffi.sizeof('short'))
  assert(struct.size('i') == ffi.sizeof('int'))
  assert(struct.size('f') == 4 and struct.size('d') == 8 and struct.size('x') == 1)
  -- Without an order the machine's own is used.
  local native = ffi.abi('le') and '<' or '>'
  assert(struct.pack('i4', 0x01020304) == struct.pack(native .. 'i4', 0x01020304))
  assert(struct.pack('!d', 1) == struct.pack(native .. 'd', 1))
  -- "!" without a number is the native alignment of the widest scalar.
  assert(struct.size('!bd') == 8 + ffi.alignof('double'))
  assert(struct.size('>i4 h x d c5') == 4 + 2 + 1 + 8 + 5)
  assert(struct.size('') == 0)
  -- "c0" packs the whole string, a bare 'c' its first character.
  assert(struct.pack('c0', 'hello') == 'hello')
  assert(struct.pack('c', 'alo') == 'a' and struct.size('c') == 1 and struct.size('cc3') == 4)
end

function tests.unpackFromAPosition()
  local s = struct.pack('<i2i2i2', 1, 2, 3)
  local v, nextPos = struct.unpack('<i2', s, 3)
  assert(v == 2 and nextPos == 5)
  v, nextPos = struct.unpack('<i2', s, nextPos)
  assert(v == 3 and nextPos == 7)
  -- The position just past the end reads nothing.
  nextPos = struct.unpack('', s, #s + 1)
  assert(nextPos == 7)
  -- Alignment counts from the start of the string, not from the position.
  local a, b = struct.unpack('<!4 i4', '\0\0\0\0\7\0\0\0', 2)
  assert(a == 7 and b == 9)
  -- Strings in the middle of data.
  local name, count, last = struct.unpack('<s B', 'bob\0\5')
  assert(name == 'bob' and count == 5 and last == 6)
  -- "c0" after a string of digits: a decimal length, then the data.
  local text, after = struct.unpack('c2c0', '05hello!')
  assert(text == 'hello' and after == 8)
  -- Values that only extend the 64 bits read back.
  assert(struct.unpack('<i16', unhex(string.rep('ff', 16))) == -1)
  assert(struct.unpack('>I9', unhex('00 ffffffffffffffff')) == 2 ^ 64 - 1)
end

function tests.unsignedAndFloatDetails()
  -- Unsigned items read their top bit as a value, signed ones as the sign.
  assert(struct.unpack('<I4', unhex('ffffffff')) == 4294967295)
  assert(struct.unpack('<i4', unhex('ffffffff')) == -1)
  assert(struct.unpack('>I8', unhex('8000000000000000')) == 2 ^ 63)
  assert(struct.unpack('>i8', unhex('8000000000000000')) == -2 ^ 63)
  -- Fractions are cut toward zero; values wider than the item keep their low bytes.
  assert(hex(struct.pack('>i2', 2.9)) == '0002' and hex(struct.pack('>i2', -2.9)) == 'fffe')
  assert(hex(struct.pack('>B', 257)) == '01')
  assert(hex(struct.pack('>I2', -1)) == 'ffff')
  local nan = struct.unpack('<d', struct.pack('<d', 0 / 0))
  assert(nan ~= nan)
  assert(struct.unpack('<f', struct.pack('<f', 0.1)) ~= 0.1, 'a float keeps float precision')
end

local errors = {
  -- Bad formats, in every function.
  {'invalid format option', struct.pack, 'q', 1},
  {'invalid format option', struct.unpack, '<i2 y', '\0\0\0'},
  {'invalid format option', struct.size, 'i4z'},
  {'invalid format option', struct.size, '='},
  {'out of range', struct.size, 'i33'},
  {'out of range', struct.pack, 'i0', 1},
  {'not a power of 2', struct.size, '!3'},
  {'not a power of 2', struct.size, '!0'},
  {'string too short', struct.pack, 'c', ''},
  {'count too large', struct.size, 'c99999999999'},
  {'no fixed size', struct.size, 's'},
  {'no fixed size', struct.size, 'bc0'},
  -- Values that cannot be packed.
  {'value expected', struct.pack, 'i4 i4', 1},
  {'number expected', struct.pack, 'i4', 'x'},
  {'number expected', struct.pack, 'd', false},
  {'string expected', struct.pack, 's', {}},
  {'zero byte', struct.pack, 's', 'a\0b'},
  {'string too short', struct.pack, 'c5', 'abc'},
  {'integer out of range', struct.pack, '<i8', 2 ^ 64},
  {'integer out of range', struct.pack, '<i8', -2 ^ 63 - 4096},
  {'integer out of range', struct.pack, '<I4', 0 / 0},
  {'integer out of range', struct.pack, '<I4', 1 / 0},
  -- Strings too short to unpack.
  {'data string too short', struct.unpack, '<i4', '\1\2\3'},
  {'data string too short', struct.unpack, 'd', ''},
  {'data string too short', struct.unpack, 'c4', 'abc'},
  {'data string too short', struct.unpack, 'bx', '\1'},
  {'data string too short', struct.unpack, '<!4 b i4', '\1\0\0\0'},
  {'data string too short', struct.unpack, 'Bc0', '\9ab'},
  {'data string too short', struct.unpack, 'c1c0', '9ab'},
  {'data string too short', struct.unpack, '<i2', 'ab\1', 3},
  {'unfinished string', struct.unpack, 's', 'abc'},
  {"'c0' needs a previous size", struct.unpack, 'c0', 'abc'},
  {"'c0' needs a previous size", struct.unpack, 'c1c0', 'xabc'},
  {'does not fit in 64 bits', struct.unpack, '<i9', unhex('000000000000000001')},
  {'does not fit in 64 bits', struct.unpack, '<i16', unhex(string.rep('00', 8) .. string.rep('ff', 8))},
  -- Start positions outside the string.
  {'offset out of range', struct.unpack, 'b', 'abc', 0},
  {'offset out of range', struct.unpack, 'b', 'abc', -1},
  {'offset out of range', struct.unpack, '', 'abc', 5},
  {'offset out of range', struct.unpack, 'b', 'abc', 1.5},
  {'string expected', struct.unpack, 'b', nil},
}

function tests.errorsAreRaised()
  for i, c in ipairs(errors) do
    local ok, err = pcall(fails, c[1], c[2], unpack(c, 3, table.maxn(c)))
    assert(ok, 'case ' .. i .. ': ' .. tostring(err))
  end
end

return tests
