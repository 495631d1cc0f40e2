// The `struct` module: packs Lua values into binary strings and back, driven by a format string.
// A format is read item by item; the state that carries from one item to the next is the byte order and
// the maximum alignment. Numeric items are aligned to min(their size, the maximum alignment), rounded down
// to a power of two; padding bytes are zero on pack and skipped on unpack.
#include <lua.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/lua/LuaCore.h"

namespace engine {

namespace {

constexpr int kMaxIntBytes = 32;              // i[n]/I[n]: the widest integer item
constexpr std::size_t kMaxCount = 0x7fffffff;  // the largest count written in a format (cn, !n)
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

struct NativeAlign {
  char c;
  union {
    double d;
    void* p;
    long l;
    long long ll;
  } u;
};
constexpr std::size_t kNativeAlign = offsetof(NativeAlign, u);

bool NativeLittle() {
  const std::uint16_t one = 1;
  unsigned char b;
  std::memcpy(&b, &one, 1);
  return b == 1;
}

struct Format {
  const char* p;
  const char* end;
  bool little;
  std::size_t maxAlign = 1;
};

enum class Kind { Pad, Int, Float, Double, ZString, Chars, Order, Align };

struct Item {
  Kind kind;
  std::size_t size = 0;  // bytes (Int, Float, Double, Pad, Chars); Chars with size 0 is "c0"
  bool isSigned = false;
  char letter = 0;
};

// Reads an optional decimal count; raises on a count too large.
bool ReadCount(lua_State* L, Format& f, std::size_t& out) {
  if (f.p >= f.end || *f.p < '0' || *f.p > '9') return false;
  std::size_t n = 0;
  while (f.p < f.end && *f.p >= '0' && *f.p <= '9') {
    n = n * 10 + static_cast<std::size_t>(*f.p - '0');
    if (n > kMaxCount) luaL_error(L, "struct: count too large in format");
    ++f.p;
  }
  out = n;
  return true;
}

// The next item, or false at the end of the format. Raises on an invalid option.
bool NextItem(lua_State* L, Format& f, Item& it) {
  while (f.p < f.end && *f.p == ' ') ++f.p;
  if (f.p >= f.end) return false;
  char c = *f.p++;
  it = Item{};
  it.letter = c;
  switch (c) {
    case '>': it.kind = Kind::Order; f.little = false; return true;
    case '<': it.kind = Kind::Order; f.little = true; return true;
    case '!': {
      std::size_t n = kNativeAlign;
      ReadCount(L, f, n);
      if (n == 0 || (n & (n - 1)) != 0) luaL_error(L, "struct: alignment %d is not a power of 2", static_cast<int>(n));
      f.maxAlign = n;
      it.kind = Kind::Align;
      return true;
    }
    case 'x': it.kind = Kind::Pad; it.size = 1; return true;
    case 'b': case 'B': it.kind = Kind::Int; it.size = sizeof(char); it.isSigned = c == 'b'; return true;
    case 'h': case 'H': it.kind = Kind::Int; it.size = sizeof(short); it.isSigned = c == 'h'; return true;
    case 'l': case 'L': it.kind = Kind::Int; it.size = sizeof(long); it.isSigned = c == 'l'; return true;
    case 'T': it.kind = Kind::Int; it.size = sizeof(std::size_t); return true;
    case 'i': case 'I': {
      std::size_t n = sizeof(int);
      ReadCount(L, f, n);
      if (n < 1 || n > static_cast<std::size_t>(kMaxIntBytes))
        luaL_error(L, "struct: integer size %d out of range [1,%d]", static_cast<int>(n), kMaxIntBytes);
      it.kind = Kind::Int;
      it.size = n;
      it.isSigned = c == 'i';
      return true;
    }
    case 'f': it.kind = Kind::Float; it.size = sizeof(float); return true;
    case 'd': it.kind = Kind::Double; it.size = sizeof(double); return true;
    case 's': it.kind = Kind::ZString; return true;
    case 'c': {
      std::size_t n = 1;  // a bare 'c' is one character; only an explicit "c0" is sized by its value
      ReadCount(L, f, n);
      it.kind = Kind::Chars;
      it.size = n;
      return true;
    }
    default:
      luaL_error(L, "struct: invalid format option '%c'", c);
      return false;
  }
}

std::size_t Padding(const Format& f, const Item& it, std::size_t offset) {
  if (it.kind != Kind::Int && it.kind != Kind::Float && it.kind != Kind::Double) return 0;
  std::size_t align = it.size < f.maxAlign ? it.size : f.maxAlign;
  while (align & (align - 1)) align &= align - 1;  // round down to a power of two
  return (align - (offset & (align - 1))) & (align - 1);
}

Format Open(lua_State* L, int idx) {
  std::size_t len = 0;
  const char* s = luaL_checklstring(L, idx, &len);
  return Format{s, s + len, NativeLittle()};
}

// Writes size bytes of v in the format's order, byte i of the little-endian form coming from src[i].
void AddOrdered(luaL_Buffer* b, const unsigned char* src, std::size_t size, bool little) {
  for (std::size_t i = 0; i < size; ++i) luaL_addchar(b, static_cast<char>(src[little ? i : size - 1 - i]));
}

// A float or double in the format's order; the bytes it added.
template <class T>
std::size_t AddReal(luaL_Buffer* b, T v, bool little) {
  unsigned char bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof v);
  AddOrdered(b, bytes, sizeof v, little == NativeLittle());
  return sizeof v;
}

void PackInt(lua_State* L, luaL_Buffer* b, const Item& it, bool little, int arg) {
  lua_Number d = luaL_checknumber(L, arg);
  if (!(d >= -kTwoTo63 && d < kTwoTo64)) luaL_argerror(L, arg, "integer out of range");
  bool negative = d < 0;
  std::uint64_t bits =
      negative ? static_cast<std::uint64_t>(static_cast<std::int64_t>(d)) : static_cast<std::uint64_t>(d);
  unsigned char bytes[kMaxIntBytes];
  unsigned char fill = it.isSigned && negative ? 0xff : 0x00;
  for (std::size_t i = 0; i < it.size; ++i) bytes[i] = i < 8 ? static_cast<unsigned char>(bits >> (8 * i)) : fill;
  AddOrdered(b, bytes, it.size, little);
}

int Pack(lua_State* L) {
  Format f = Open(L, 1);
  const int nargs = lua_gettop(L);
  luaL_Buffer b;
  int arg = 2;
  std::size_t offset = 0;
  Item it;
  luaL_buffinit(L, &b);
  while (NextItem(L, f, it)) {
    // The buffer keeps its pieces on the stack above the arguments: a missing argument must not read them.
    bool takesValue = it.kind == Kind::Int || it.kind == Kind::Float || it.kind == Kind::Double ||
                      it.kind == Kind::ZString || it.kind == Kind::Chars;
    if (takesValue && arg > nargs) luaL_argerror(L, arg, "value expected");
    std::size_t pad = Padding(f, it, offset);
    for (std::size_t i = 0; i < pad; ++i) luaL_addchar(&b, '\0');
    offset += pad;
    switch (it.kind) {
      case Kind::Order:
      case Kind::Align:
        break;
      case Kind::Pad:
        luaL_addchar(&b, '\0');
        offset += 1;
        break;
      case Kind::Int:
        PackInt(L, &b, it, f.little, arg++);
        offset += it.size;
        break;
      case Kind::Float:
        offset += AddReal(&b, static_cast<float>(luaL_checknumber(L, arg++)), f.little);
        break;
      case Kind::Double:
        offset += AddReal(&b, static_cast<double>(luaL_checknumber(L, arg++)), f.little);
        break;
      case Kind::ZString: {
        std::size_t len = 0;
        const char* s = luaL_checklstring(L, arg, &len);
        if (std::memchr(s, '\0', len)) luaL_argerror(L, arg, "string contains a zero byte");
        ++arg;
        luaL_addlstring(&b, s, len);
        luaL_addchar(&b, '\0');
        offset += len + 1;
        break;
      }
      case Kind::Chars: {
        std::size_t len = 0;
        const char* s = luaL_checklstring(L, arg, &len);
        std::size_t n = it.size == 0 ? len : it.size;
        if (len < n) luaL_argerror(L, arg, "string too short");
        ++arg;
        luaL_addlstring(&b, s, n);
        offset += n;
        break;
      }
    }
  }
  luaL_pushresult(&b);
  return 1;
}

// Reads size bytes at p in the format's order into little-endian form.
void ReadOrdered(const unsigned char* p, unsigned char* dst, std::size_t size, bool little) {
  for (std::size_t i = 0; i < size; ++i) dst[i] = p[little ? i : size - 1 - i];
}

// Pushes the float or double at p, stored in the format's order; the bytes it read.
template <class T>
std::size_t PushReal(lua_State* L, const unsigned char* p, bool little) {
  unsigned char bytes[sizeof(T)];
  ReadOrdered(p, bytes, sizeof bytes, little == NativeLittle());
  T v;
  std::memcpy(&v, bytes, sizeof v);
  lua_pushnumber(L, v);
  return sizeof v;
}

void UnpackInt(lua_State* L, const unsigned char* p, const Item& it, bool little) {
  unsigned char bytes[kMaxIntBytes];
  ReadOrdered(p, bytes, it.size, little);
  std::uint64_t bits = 0;
  std::size_t low = it.size < 8 ? it.size : 8;
  for (std::size_t i = 0; i < low; ++i) bits |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  if (it.isSigned && low < 8 && (bits >> (8 * low - 1)) & 1) bits |= ~std::uint64_t{0} << (8 * low);
  if (it.size > 8) {
    // The wider bytes must only extend the 64-bit value; anything else cannot be returned.
    unsigned char fill = it.isSigned && (bits >> 63) ? 0xff : 0x00;
    for (std::size_t i = 8; i < it.size; ++i)
      if (bytes[i] != fill) luaL_error(L, "struct: integer does not fit in 64 bits");
  }
  if (it.isSigned)
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::int64_t>(bits)));
  else
    lua_pushnumber(L, static_cast<lua_Number>(bits));
}

int Unpack(lua_State* L) {
  Format f = Open(L, 1);
  std::size_t len = 0;
  const unsigned char* data = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 2, &len));
  lua_Number start = luaL_optnumber(L, 3, 1);
  if (!(start >= 1 && start <= static_cast<lua_Number>(len) + 1) || start != std::floor(start))
    luaL_argerror(L, 3, "offset out of range");
  std::size_t pos = static_cast<std::size_t>(start) - 1;
  lua_settop(L, 2);
  int results = 0;
  Item it;
  auto need = [&](std::size_t n) {
    if (n > len - pos) luaL_error(L, "struct: data string too short");
  };
  while (NextItem(L, f, it)) {
    std::size_t pad = Padding(f, it, pos);
    need(pad);
    pos += pad;
    luaL_checkstack(L, 2, "struct: too many results");
    switch (it.kind) {
      case Kind::Order:
      case Kind::Align:
        break;
      case Kind::Pad:
        need(1);
        pos += 1;
        break;
      case Kind::Int:
        need(it.size);
        UnpackInt(L, data + pos, it, f.little);
        pos += it.size;
        ++results;
        break;
      case Kind::Float:
        need(sizeof(float));
        pos += PushReal<float>(L, data + pos, f.little);
        ++results;
        break;
      case Kind::Double:
        need(sizeof(double));
        pos += PushReal<double>(L, data + pos, f.little);
        ++results;
        break;
      case Kind::ZString: {
        const void* zero = std::memchr(data + pos, '\0', len - pos);
        if (!zero) luaL_error(L, "struct: unfinished string in data");
        std::size_t n = static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - (data + pos));
        lua_pushlstring(L, reinterpret_cast<const char*>(data + pos), n);
        pos += n + 1;
        ++results;
        break;
      }
      case Kind::Chars: {
        std::size_t n = it.size;
        if (n == 0) {
          // "c0" takes its length from the value unpacked just before it, which it replaces; that may be
          // a number or a string of digits ("c2c0": a two-digit length, then the data).
          if (results == 0 || !lua_isnumber(L, -1)) luaL_error(L, "struct: 'c0' needs a previous size");
          lua_Number size = lua_tonumber(L, -1);
          lua_pop(L, 1);
          --results;
          if (!(size >= 0 && size <= static_cast<lua_Number>(len - pos)) || size != std::floor(size))
            luaL_error(L, "struct: data string too short");
          n = static_cast<std::size_t>(size);
        }
        need(n);
        lua_pushlstring(L, reinterpret_cast<const char*>(data + pos), n);
        pos += n;
        ++results;
        break;
      }
    }
  }
  lua_pushnumber(L, static_cast<lua_Number>(pos + 1));
  return results + 1;
}

int Size(lua_State* L) {
  Format f = Open(L, 1);
  std::size_t total = 0;
  Item it;
  while (NextItem(L, f, it)) {
    total += Padding(f, it, total);
    switch (it.kind) {
      case Kind::ZString:
        return luaL_error(L, "struct: 's' has no fixed size");
      case Kind::Chars:
        if (it.size == 0) return luaL_error(L, "struct: 'c0' has no fixed size");
        break;
      default:
        break;
    }
    total += it.size;
    if (total > kMaxCount) return luaL_error(L, "struct: format size too large");
  }
  lua_pushnumber(L, static_cast<lua_Number>(total));
  return 1;
}

}  // namespace

int LuaOpenStruct(lua_State* L) {
  static const luaL_Reg functions[] = {{"pack", Pack}, {"unpack", Unpack}, {"size", Size}, {nullptr, nullptr}};
  lua_newtable(L);
  luaL_register(L, nullptr, functions);
  return 1;
}

}  // namespace engine
