// The `pb` module: protocol buffer messages to and from Lua tables, driven by compiled descriptor sets.
// Each module instance keeps its own type database (a userdata upvalue of its functions): messages and
// enums by full name without the leading dot. A field refers to its message or enum type by index into
// the database, so that a type loaded again replaces the old one in place and every reference sees it.
// Wire values decode into Lua values (a 64-bit integer that a double cannot hold exactly as its decimal
// string); decoding and encoding never raise for bad data: they return nil and an error text.
#include <lua.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/lua/LuaCore.h"

namespace engine {

namespace {

// Nesting of messages (and groups) on decode and encode, and of types in a descriptor set: well above the
// 100 levels that the reference runtime reads by default, so that whatever it writes and reads is read here.
constexpr int kMaxDepth = 512;
// 2^63 and 2^64 are exact as doubles, while the largest 64-bit integers are not and round up to
// them. So they serve as exclusive upper bounds, tested before a double is cast to an integer
// type.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;
constexpr const char* kDbMeta = "engine.pb.db";

// Field types as FieldDescriptorProto.Type numbers them.
enum FieldType : int {
  kDouble = 1, kFloat = 2, kInt64 = 3, kUint64 = 4, kInt32 = 5, kFixed64 = 6, kFixed32 = 7, kBool = 8,
  kString = 9, kGroup = 10, kMessage = 11, kBytes = 12, kUint32 = 13, kEnum = 14, kSfixed32 = 15,
  kSfixed64 = 16, kSint32 = 17, kSint64 = 18,
};
enum WireType : int { kVarint = 0, kI64 = 1, kLen = 2, kStartGroup = 3, kEndGroup = 4, kI32 = 5 };
constexpr int kLabelRequired = 2;
constexpr int kLabelRepeated = 3;

// Gives the wire type that a single value of the field type is written with. The default covers
// the varint types: the plain and zigzag integers, bool and enum.
int WireOf(int type) {
  switch (type) {
    case kDouble: case kFixed64: case kSfixed64: return kI64;
    case kFloat: case kFixed32: case kSfixed32: return kI32;
    case kString: case kBytes: case kMessage: return kLen;
    case kGroup: return kStartGroup;
    default: return kVarint;
  }
}
// Packing drops the tags between elements, so it suits just the types whose values are varints or
// of fixed width. A string, bytes or message element brings its own length, and a group its own
// tags.
bool IsPackable(int type) { return WireOf(type) != kLen && type != kGroup; }

// One field of a message. FieldProto fills the first part from the descriptor bytes; Resolve
// derives the rest, and does so again on each load, so nothing after the "Resolved" mark may be
// relied on before it has run.
struct Field {
  std::string name;
  std::uint32_t number = 0;
  int type = 0;
  int label = 1;
  std::string typeName;  // as written, with its leading dot
  // Kept apart from packedOption, because an explicit packed = false must override the proto3
  // default, while a missing option must not.
  bool hasPackedOption = false;
  bool packedOption = false;
  bool inOneof = false;
  int oneofIndex = -1;
  bool proto3Optional = false;
  bool hasDefaultText = false;
  std::string defaultText;  // [default = ...] as the descriptor writes it
  std::size_t pos = 0;  // where the field's record starts in the loaded bytes, for load errors
  // Resolved:
  int message = -1;  // index of the message type (messages, groups, map entries)
  int enumType = -1;
  bool packed = false;
  bool implicitPresence = false;  // proto3 singular scalar: a default value is not written
  bool isMap = false;
  bool checkUtf8 = false;         // a proto3 string
  bool readsDefault = false;      // a proto2 singular scalar outside a oneof: read as its default when absent
  std::vector<std::size_t> oneofOthers;  // the other members of its oneof, by index into the fields
  // The default, as it is pushed: a number, a string (text, bytes, enum name or wide integer) or a bool.
  enum class Default { Number, String, Bool } defaultKind = Default::Number;
  double defaultNumber = 0;
  std::string defaultString;
};

// A message type with its fields sorted by number. byNumber holds positions in fields, so it is
// built after the sort, and any later reordering of fields would need it built again.
struct MessageType {
  std::string name;
  std::vector<Field> fields;  // in field number order, which is the order they are written in
  std::unordered_map<std::uint32_t, std::size_t> byNumber;
  bool mapEntry = false;
  bool proto3 = false;
};

struct EnumType {
  std::string name;
  std::string firstName;  // the first value declared: a proto2 enum field's default
  std::unordered_map<std::string, std::int32_t> byName;
  std::map<std::int32_t, std::string> byNumber;  // the first name of a number wins (aliases)
};

// The types refer to each other by index and hold no pointers, so a plain copy of the whole struct
// is a working database. Load depends on that. Entries are added or replaced in place but not
// removed, which keeps the indices valid across loads.
struct Db {
  std::vector<MessageType> messages;
  std::unordered_map<std::string, int> messageIndex;
  std::vector<EnumType> enums;
  std::unordered_map<std::string, int> enumIndex;
};

// ---- wire reading

struct Reader {
  // A cursor over bytes that it does not own: p moves towards end, and the input must outlive the
  // reader and the views it hands out.
  const std::uint8_t* p;
  const std::uint8_t* end;
  const std::uint8_t* base;  // the start of the whole input, for positions

  std::size_t Pos() const { return static_cast<std::size_t>(p - base); }
  bool AtEnd() const { return p >= end; }
  // Reads seven bits a byte, lowest group first, until a byte without its high bit. The bytes AC
  // 02 give 0x2c + (2 << 7) = 300. The shift reaches 63 on the tenth byte, of which just the
  // lowest bit still fits into v.
  bool Varint(std::uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (p >= end) return false;
      std::uint8_t b = *p++;
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;  // more than ten bytes
  }
  // Puts the bytes together by shifts, lowest first, so the result does not depend on the byte
  // order of the machine. On short input the cursor stays where it was.
  bool Fixed(std::uint64_t& v, int bytes) {
    if (end - p < bytes) return false;
    v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    p += bytes;
    return true;
  }
  bool Bytes(std::string_view& out) {
    std::uint64_t n = 0;
    // The length is compared with the bytes left while still a 64-bit number. Adding it to p first
    // could overflow the pointer for a huge length.
    if (!Varint(n) || n > static_cast<std::uint64_t>(end - p)) return false;
    out = std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
    p += n;
    return true;
  }
  // A reader over a part of the input, such as a nested message. It keeps the base of the whole
  // input, so positions in errors count from the first byte of the outermost data, at any nesting.
  Reader Sub(std::string_view s) const {
    auto* b = reinterpret_cast<const std::uint8_t*>(s.data());
    return Reader{b, b + s.size(), base};
  }
};

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool ValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const unsigned char* end = p + s.size();
  while (p < end) {
    unsigned char c = *p++;
    if (c < 0x80) continue;
    int more;
    // Four lead bytes narrow the range of the second byte. E0 and F0 raise its low end to shut out
    // overlong forms, ED lowers its high end to shut out surrogates, and F4 lowers it to stop at
    // U+10FFFF. U+D800, for example, would be ED A0 80, and A0 is above 9F.
    unsigned char lo = 0x80, hi = 0xbf;  // the range of the second byte
    if (c >= 0xc2 && c <= 0xdf) {
      more = 1;
    } else if (c >= 0xe0 && c <= 0xef) {
      more = 2;
      if (c == 0xe0) lo = 0xa0;
      if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      more = 3;
      if (c == 0xf0) lo = 0x90;
      if (c == 0xf4) hi = 0x8f;
    } else {
      return false;
    }
    // The length test comes first, because p[0] may be read only when a second byte exists.
    if (end - p < more || p[0] < lo || p[0] > hi) return false;
    for (int i = 1; i < more; ++i)
      if (p[i] < 0x80 || p[i] > 0xbf) return false;
    p += more;
  }
  return true;
}

// A full type name without its leading dot, the form the database keys types by.
std::string_view Bare(std::string_view name) { return name.empty() || name[0] != '.' ? name : name.substr(1); }

// The low three bits are the wire type, the rest the field number: tag 26 is number 3 with wire
// type 2. The range is tested on the 64-bit value, since number is already cut to 32 bits and a
// huge tag could look valid there.
bool SplitTag(std::uint64_t tag, std::uint32_t& number, int& wire) {
  number = static_cast<std::uint32_t>(tag >> 3);
  wire = static_cast<int>(tag & 7);
  return tag >> 3 != 0 && tag >> 3 <= 0x1fffffff;
}

// Skips one value of the given wire type whose tag was just read; groups up to their end tag.
bool SkipValue(Reader& r, int wire, std::uint32_t number, int depth) {
  std::uint64_t v = 0;
  std::string_view s;
  switch (wire) {
    case kVarint: return r.Varint(v);
    case kI64: return r.Fixed(v, 8);
    case kI32: return r.Fixed(v, 4);
    case kLen: return r.Bytes(s);
    case kStartGroup: {
      // Groups nest by recursion, so without this bound a run of start tags could use up the
      // native stack.
      if (depth >= kMaxDepth) return false;
      for (;;) {
        std::uint64_t tag = 0;
        std::uint32_t n = 0;
        int w = 0;
        if (!r.Varint(tag) || !SplitTag(tag, n, w)) return false;
        // An end tag closes the group only when it carries the group's own number; another number
        // makes the data bad.
        if (w == kEndGroup) return n == number;
        if (!SkipValue(r, w, n, depth + 1)) return false;
      }
    }
    default: return false;
  }
}

// ---- descriptor sets

// Reads the descriptor messages this module needs; everything else in them is skipped.
class DescriptorParser {
 public:
  // Works on the Db it is given and changes it as it goes, even when it fails later, so the caller
  // passes a copy. FileSet must have read the whole set before Resolve runs, since a type may be
  // named before it is defined. After a false result failPos and failText say where and why.
  DescriptorParser(Db& db) : db_(db) {}
  std::size_t failPos = 0;
  std::string failText;

  bool FileSet(Reader r) {
    while (!r.AtEnd()) {
      Tag t;
      if (!Next(r, t)) return false;
      if (t.number == 1 && t.wire == kLen) {
        std::string_view s;
        if (!r.Bytes(s)) return Fail(t.pos, "truncated file descriptor");
        if (!File(r.Sub(s))) return false;
      } else if (!Skip(r, t)) {
        return false;
      }
    }
    return true;
  }

  // Names every field's type and derives what each field needs for the wire. All types are resolved
  // again, since a type loaded anew may have changed what an older field refers to.
  bool Resolve() {
    // First pass: a type name is looked up as a full name, with no search through enclosing
    // scopes. A descriptor may give a name without a type (type 0); then the kind of type found
    // under that name decides between message and enum.
    for (MessageType& msg : db_.messages) {
      for (Field& f : msg.fields) {
        if (!f.typeName.empty()) {
          std::string name(Bare(f.typeName));
          auto mi = db_.messageIndex.find(name);
          auto ei = db_.enumIndex.find(name);
          if (mi != db_.messageIndex.end() && (f.type == 0 || f.type == kMessage || f.type == kGroup)) {
            f.message = mi->second;
            if (f.type == 0) f.type = kMessage;
          } else if (ei != db_.enumIndex.end() && (f.type == 0 || f.type == kEnum)) {
            f.enumType = ei->second;
            f.type = kEnum;
          } else {
            return FailField(msg, f, "unknown type '" + f.typeName + "'");
          }
        }
        // Also catches a message, group or enum field that came without a type name, whose index
        // is still -1. Past this point the message or enum index of such a field can be used
        // without a test.
        if (f.type < kDouble || f.type > kSint64 || ((f.type == kMessage || f.type == kGroup) && f.message < 0) ||
            (f.type == kEnum && f.enumType < 0))
          return FailField(msg, f, "no type");
      }
    }
    // Map fields need their entry types resolved first, so this is a second pass.
    for (MessageType& msg : db_.messages) {
      for (Field& f : msg.fields) {
        bool repeated = f.label == kLabelRepeated;
        // On the wire a map is a repeated message whose type is marked as a map entry, with the
        // key as field 1 and the value as field 2.
        f.isMap = repeated && f.type == kMessage && db_.messages[f.message].mapEntry;
        if (f.isMap) {
          const MessageType& entry = db_.messages[f.message];
          auto k = entry.byNumber.find(1);
          auto v = entry.byNumber.find(2);
          if (k == entry.byNumber.end() || v == entry.byNumber.end())
            return FailField(msg, f, "map entry without a key or a value");
          // Both fields are known to exist here, and the decoder and encoder later fetch them with
          // at(1) and at(2) on the strength of this check. The key types left are the integers,
          // bool and string.
          int kt = entry.fields[k->second].type;
          if (kt == kFloat || kt == kDouble || kt == kBytes || kt == kMessage || kt == kGroup || kt == kEnum)
            return FailField(msg, f, "map key of a type that cannot be a key");
          if (entry.fields[v->second].label == kLabelRepeated) return FailField(msg, f, "repeated map value");
        }
        // Decides only how the encoder writes: an explicit option wins, otherwise proto3 packs and
        // proto2 does not. The decoder takes both forms whatever this says.
        f.packed = repeated && IsPackable(f.type) && (f.hasPackedOption ? f.packedOption : msg.proto3);
        // For these fields zero and absent mean the same, so the encoder leaves a zero out. A
        // oneof member or an optional field is written even when zero, because its presence
        // carries meaning.
        f.implicitPresence = msg.proto3 && !repeated && f.type != kMessage && f.type != kGroup && !f.inOneof &&
                             !f.proto3Optional;
        f.checkUtf8 = msg.proto3 && f.type == kString;
        f.readsDefault = !msg.proto3 && !repeated && f.type != kMessage && f.type != kGroup && !f.inOneof;
        if (f.hasDefaultText && (repeated || f.type == kMessage || f.type == kGroup))
          return FailField(msg, f, "a default on a field that cannot have one");
        if (f.readsDefault && !ResolveDefault(f)) return FailField(msg, f, "bad default '" + f.defaultText + "'");
        // Emptied first, because Resolve runs over older messages again on each load and would
        // otherwise add the same members twice. The decoder clears the listed fields when it reads
        // this one.
        f.oneofOthers.clear();
        if (f.inOneof)
          for (std::size_t i = 0; i < msg.fields.size(); ++i)
            if (msg.fields[i].inOneof && msg.fields[i].oneofIndex == f.oneofIndex && &msg.fields[i] != &f)
              f.oneofOthers.push_back(i);
      }
    }
    return true;
  }

 private:
  struct Tag {
    std::uint32_t number = 0;
    int wire = 0;
    std::size_t pos = 0;
  };

  bool Fail(std::size_t pos, std::string what) {
    failPos = pos;
    failText = std::move(what);
    return false;
  }
  // A field this set defines fails at its own record. A field of an earlier set can only fail because this
  // set gave the type it names another shape (a map entry without its key), so it fails where this set
  // defines that type: the position always lies in the bytes being loaded.
  bool FailField(const MessageType& msg, const Field& f, const std::string& what) {
    // Membership in defined_ tells whether the message came with this set. If it did not, its
    // f.pos counts in the bytes of an earlier load and means nothing here.
    std::string text = "field '" + f.name + "' of " + msg.name + ": " + what;
    if (defined_.count(msg.name)) return Fail(f.pos, text);
    auto it = defined_.find(std::string(Bare(f.typeName)));
    return Fail(it != defined_.end() ? it->second : 0, text);
  }
  bool Next(Reader& r, Tag& t) {
    t.pos = r.Pos();
    std::uint64_t tag = 0;
    if (!r.Varint(tag) || !SplitTag(tag, t.number, t.wire)) return Fail(t.pos, "bad field tag");
    return true;
  }
  bool Skip(Reader& r, const Tag& t) {
    if (!SkipValue(r, t.wire, t.number, 0)) return Fail(t.pos, "truncated or bad field");
    return true;
  }
  bool String(Reader& r, const Tag& t, std::string& out) {
    std::string_view s;
    if (t.wire != kLen) return Fail(t.pos, "a string expected");
    if (!r.Bytes(s)) return Fail(t.pos, "truncated string");
    // The text is copied out of the input, so the database holds no views into the Lua string it
    // was loaded from.
    out.assign(s);
    return true;
  }
  bool Number(Reader& r, const Tag& t, std::uint64_t& out) {
    if (t.wire != kVarint) return Fail(t.pos, "a number expected");
    if (!r.Varint(out)) return Fail(t.pos, "truncated number");
    return true;
  }
  bool Message(Reader& r, const Tag& t, Reader& sub) {
    std::string_view s;
    if (t.wire != kLen) return Fail(t.pos, "a message expected");
    if (!r.Bytes(s)) return Fail(t.pos, "truncated message");
    sub = r.Sub(s);
    return true;
  }

  // The value an absent proto2 field reads as: its [default = ...], else its type's zero (an enum's first
  // value). False for a default text that the field's type cannot take.
  bool ResolveDefault(Field& f) {
    const std::string& t = f.defaultText;
    const bool has = f.hasDefaultText;
    f.defaultKind = Field::Default::Number;
    f.defaultNumber = 0;
    f.defaultString.clear();
    // The result is stored in the form the decoder pushes, so an absent field reads with the same
    // Lua type as one that was sent: enums as names, wide integers as a number or a decimal
    // string.
    switch (f.type) {
      case kString:
        f.defaultKind = Field::Default::String;
        f.defaultString = t;
        return true;
      case kBytes:
        f.defaultKind = Field::Default::String;
        return !has || Unescape(t, f.defaultString);
      case kBool:
        f.defaultKind = Field::Default::Bool;
        f.defaultNumber = t == "true" ? 1 : 0;
        return !has || t == "true" || t == "false";
      case kEnum: {
        const EnumType& e = db_.enums[f.enumType];
        f.defaultKind = Field::Default::String;
        if (!has) {
          // Without any value there is no name to push, so such an enum reads as the number 0.
          if (e.firstName.empty()) f.defaultKind = Field::Default::Number;  // an enum without values
          f.defaultString = e.firstName;
          return true;
        }
        f.defaultString = t;
        return e.byName.count(t) != 0;
      }
      case kFloat:
      case kDouble: {
        if (!has) return true;
        char* end = nullptr;
        errno = 0;
        double d = std::strtod(t.c_str(), &end);
        // The whole text must be consumed: "1.5x" stops at the x and is refused. strtod also takes
        // "inf" and "nan".
        if (t.empty() || *end != '\0') return false;
        // Rounded to float first, as a value from the wire would be. A default of 0.1 on a float
        // field reads as about 0.100000001, the same as a decoded 0.1.
        f.defaultNumber = f.type == kFloat ? static_cast<double>(static_cast<float>(d)) : d;
        return true;
      }
      default: {
        if (!has) return true;
        const bool isSigned = f.type != kUint32 && f.type != kUint64 && f.type != kFixed32 && f.type != kFixed64;
        const bool wide = f.type == kInt64 || f.type == kUint64 || f.type == kSint64 || f.type == kFixed64 ||
                          f.type == kSfixed64;
        // strtoull accepts a minus sign and wraps the result, so "-1" on an unsigned field has to
        // be refused before the call.
        if (t.empty() || (!isSigned && t[0] == '-')) return false;
        char* end = nullptr;
        errno = 0;
        if (isSigned) {
          long long v = std::strtoll(t.c_str(), &end, 10);
          // ERANGE marks text beyond 64 bits. The narrow types need their own bounds, since for
          // example 3000000000 parses without error but does not fit an int32.
          if (*end != '\0' || errno == ERANGE || (!wide && (v < INT32_MIN || v > INT32_MAX))) return false;
          const auto d = static_cast<double>(v);
          // Kept as a number only if the trip through double gives v back. 9007199254740993 comes
          // back as 9007199254740992, so it becomes a string. The bound is tested first, as
          // casting 2^63 to long long is undefined.
          if (!wide || (d < kTwoTo63 && static_cast<long long>(d) == v)) {
            f.defaultNumber = static_cast<double>(v);
          } else {
            f.defaultKind = Field::Default::String;
            f.defaultString = std::to_string(v);
          }
        } else {
          unsigned long long v = std::strtoull(t.c_str(), &end, 10);
          if (*end != '\0' || errno == ERANGE || (!wide && v > UINT32_MAX)) return false;
          if (static_cast<double>(v) < kTwoTo64 && static_cast<unsigned long long>(static_cast<double>(v)) == v) {
            f.defaultNumber = static_cast<double>(v);
          } else {
            f.defaultKind = Field::Default::String;
            f.defaultString = std::to_string(v);
          }
        }
        return true;
      }
    }
  }

  // A bytes default is written C-escaped: \n and the like, octal \ooo and hex \xhh.
  static bool Unescape(const std::string& t, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] != '\\') {
        out.push_back(t[i]);
        continue;
      }
      // A lone backslash at the end escapes nothing, so the text is refused.
      if (++i == t.size()) return false;
      char c = t[i];
      // A character that is no digit becomes 99, which is above both bases in use and so gives -1.
      auto digit = [](char d, int base) {
        int v = d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : d >= 'A' && d <= 'F' ? d - 'A' + 10 : 99;
        return v < base ? v : -1;
      };
      if (digit(c, 8) >= 0) {
        // Takes one to three octal digits starting at i itself: \101 gives 1 * 64 + 0 * 8 + 1 =
        // 65, the letter A.
        int v = 0, n = 0;
        while (n < 3 && i < t.size() && digit(t[i], 8) >= 0) v = v * 8 + digit(t[i++], 8), ++n;
        // The loop above stops one past the last digit and the for loop steps on again, so this
        // step back keeps the next character from being lost.
        --i;
        // Three octal digits reach 511 (\777), which does not fit a byte.
        if (v > 255) return false;
        out.push_back(static_cast<char>(v));
      } else if (c == 'x') {
        // Looks one character ahead, so i ends on the last hex digit and needs no step back. \x41
        // gives 4 * 16 + 1 = 65.
        int v = 0, n = 0;
        while (n < 2 && i + 1 < t.size() && digit(t[i + 1], 16) >= 0) v = v * 16 + digit(t[++i], 16), ++n;
        if (n == 0) return false;
        out.push_back(static_cast<char>(v));
      } else {
        // The two strings run in parallel: the escape letter found at position k of from stands
        // for the character at position k of to. They must stay the same length and order.
        static const std::string from = "ntrabfv\\'\"?", to = "\n\t\r\a\b\f\v\\'\"?";
        std::size_t k = from.find(c);
        if (k == std::string::npos) return false;
        out.push_back(to[k]);
      }
    }
    return true;
  }
  // A bool field of an options message (MessageOptions.map_entry, FieldOptions.packed).
  bool BoolOption(Reader r, std::uint32_t number, bool& has, bool& value) {
    // The other options are skipped. When the option appears more than once the last one counts,
    // and when it is absent has and value keep what the caller put there.
    while (!r.AtEnd()) {
      Tag t;
      if (!Next(r, t)) return false;
      if (t.number == number && t.wire == kVarint) {
        std::uint64_t v = 0;
        if (!Number(r, t, v)) return false;
        has = true;
        value = v != 0;
      } else if (!Skip(r, t)) {
        return false;
      }
    }
    return true;
  }

  bool File(Reader r) {
    std::string package;
    bool proto3 = false;
    // Views into the loaded bytes, valid for the whole load because the Lua string stays an
    // argument of the running call.
    std::vector<std::string_view> messages, enums;
    std::vector<std::size_t> messagePos;
    // The package and syntax may come after the types in the bytes: collect first, define after.
    while (!r.AtEnd()) {
      Tag t;
      if (!Next(r, t)) return false;
      std::string_view s;
      if (t.number == 2) {
        if (!String(r, t, package)) return false;
      } else if (t.number == 12) {
        std::string syntax;
        if (!String(r, t, syntax)) return false;
        // Any other text, or no syntax field at all, leaves the file with proto2 rules.
        proto3 = syntax == "proto3";
      } else if ((t.number == 4 || t.number == 5) && t.wire == kLen) {
        if (!r.Bytes(s)) return Fail(t.pos, "truncated type");
        (t.number == 4 ? messages : enums).push_back(s);
      } else if (!Skip(r, t)) {
        return false;
      }
    }
    // With package "game", message Player becomes "game.Player" and a type Item inside it
    // "game.Player.Item". Without a package there is no dot in front.
    std::string prefix = package.empty() ? "" : package + ".";
    for (std::string_view s : enums)
      if (!Enum(r.Sub(s), prefix)) return false;
    for (std::string_view s : messages)
      if (!Descriptor(r.Sub(s), prefix, proto3, 0)) return false;
    return true;
  }

  bool Enum(Reader r, const std::string& prefix) {
    EnumType e;
    std::size_t start = r.Pos();
    while (!r.AtEnd()) {
      Tag t;
      if (!Next(r, t)) return false;
      Reader sub{};
      if (t.number == 1) {
        if (!String(r, t, e.name)) return false;
      } else if (t.number == 2) {
        if (!Message(r, t, sub)) return false;
        std::string name;
        // Stays 0 when the value's record has no number field.
        std::uint64_t number = 0;
        while (!sub.AtEnd()) {
          Tag v;
          if (!Next(sub, v)) return false;
          if (v.number == 1) {
            if (!String(sub, v, name)) return false;
          } else if (v.number == 2) {
            if (!Number(sub, v, number)) return false;
          } else if (!Skip(sub, v)) {
            return false;
          }
        }
        // A negative enum number arrives sign-extended to 64 bits, so -1 is read as
        // 0xffffffffffffffff. Its low 32 bits, taken as signed, are the number again.
        auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
        // An empty byName marks the first value, so this must come before the insertion below.
        if (e.byName.empty()) e.firstName = name;
        e.byName[name] = n;
        // emplace keeps the entry already there. For aliases A = 1 and B = 1 both names encode to
        // 1, while 1 decodes to A.
        e.byNumber.emplace(n, name);
      } else if (!Skip(r, t)) {
        return false;
      }
    }
    if (e.name.empty()) return Fail(start, "an enum without a name");
    e.name = prefix + e.name;
    defined_[e.name] = start;
    auto it = db_.enumIndex.find(e.name);
    if (it != db_.enumIndex.end()) {
      // Overwritten in its slot, so the enumType index of fields loaded earlier now leads to the
      // new definition.
      db_.enums[it->second] = std::move(e);
    } else {
      // The index is the size before the push, and the name is used as a key before e is moved
      // away.
      db_.enumIndex[e.name] = static_cast<int>(db_.enums.size());
      db_.enums.push_back(std::move(e));
    }
    return true;
  }

  bool FieldProto(Reader r, Field& f) {
    f.pos = r.Pos();
    while (!r.AtEnd()) {
      Tag t;
      if (!Next(r, t)) return false;
      std::uint64_t v = 0;
      Reader sub{};
      switch (t.number) {
        case 1: if (!String(r, t, f.name)) return false; break;
        case 3:
          if (!Number(r, t, v)) return false;
          // The range is checked on the full 64-bit value before it is narrowed, so a number above
          // 32 bits cannot wrap into a valid one.
          if (v == 0 || v > 0x1fffffff) return Fail(t.pos, "field number " + std::to_string(v) + " out of range");
          f.number = static_cast<std::uint32_t>(v);
          break;
        case 4: if (!Number(r, t, v)) return false; f.label = static_cast<int>(v & 0xff); break;
        case 5:
          if (!Number(r, t, v)) return false;
          if (v < kDouble || v > kSint64) return Fail(t.pos, "unknown field type " + std::to_string(v));
          f.type = static_cast<int>(v);
          break;
        case 6: if (!String(r, t, f.typeName)) return false; break;
        case 7:
          if (!String(r, t, f.defaultText)) return false;
          f.hasDefaultText = true;
          break;
        case 8:
          if (!Message(r, t, sub) || !BoolOption(sub, 2, f.hasPackedOption, f.packedOption)) return false;
          break;
        case 9:
          // Index 0 is a real oneof, so membership needs its own flag and cannot be read off the
          // index.
          if (!Number(r, t, v)) return false;
          f.inOneof = true;
          f.oneofIndex = static_cast<int>(v & 0x7fffffff);
          break;
        case 17: if (!Number(r, t, v)) return false; f.proto3Optional = v != 0; break;
        default: if (!Skip(r, t)) return false; break;
      }
    }
    // Checked after the loop, because the parts of a field may come in any order.
    if (f.name.empty()) return Fail(f.pos, "a field without a name");
    if (f.number == 0) return Fail(f.pos, "field '" + f.name + "' without a number");
    if (f.type == 0 && f.typeName.empty()) return Fail(f.pos, "field '" + f.name + "' without a type");
    return true;
  }

  bool Descriptor(Reader r, const std::string& prefix, bool proto3, int depth) {
    // Bounds the recursion over nested types at the end of this function.
    if (depth >= kMaxDepth) return Fail(r.Pos(), "types nested too deeply");
    MessageType msg;
    msg.proto3 = proto3;
    std::size_t start = r.Pos();
    std::vector<std::string_view> nested, enums;
    while (!r.AtEnd()) {
      Tag t;
      if (!Next(r, t)) return false;
      std::string_view s;
      Reader sub{};
      if (t.number == 1) {
        if (!String(r, t, msg.name)) return false;
      } else if (t.number == 2) {
        Field f;
        if (!Message(r, t, sub) || !FieldProto(sub, f)) return false;
        msg.fields.push_back(std::move(f));
      } else if ((t.number == 3 || t.number == 4) && t.wire == kLen) {
        if (!r.Bytes(s)) return Fail(t.pos, "truncated type");
        (t.number == 3 ? nested : enums).push_back(s);
      } else if (t.number == 7) {
        bool has = false;
        if (!Message(r, t, sub) || !BoolOption(sub, 7, has, msg.mapEntry)) return false;
      } else if (!Skip(r, t)) {
        return false;
      }
    }
    if (msg.name.empty()) return Fail(start, "a message without a name");
    msg.name = prefix + msg.name;
    defined_[msg.name] = start;
    // The order fixes both the byNumber positions and the order the encoder writes in. Being
    // stable, the sort keeps fields of equal number in their order in the bytes, so the error
    // below points at the later of the two.
    std::stable_sort(msg.fields.begin(), msg.fields.end(),
                     [](const Field& a, const Field& b) { return a.number < b.number; });
    for (std::size_t i = 0; i < msg.fields.size(); ++i) {
      if (!msg.byNumber.emplace(msg.fields[i].number, i).second)
        return Fail(msg.fields[i].pos, "field number " + std::to_string(msg.fields[i].number) + " used twice in " +
                                           msg.name);
    }
    std::string inner = msg.name + ".";
    auto it = db_.messageIndex.find(msg.name);
    if (it != db_.messageIndex.end()) {
      // The slot is reused, so message indices held by other fields stay right. If one set defines
      // a name twice, the later definition stands.
      db_.messages[it->second] = std::move(msg);
    } else {
      db_.messageIndex[msg.name] = static_cast<int>(db_.messages.size());
      db_.messages.push_back(std::move(msg));
    }
    // Nested types come from the same bytes but enter the database as types of their own, under
    // the parent's full name. The parent's msg has been moved away by now, which is why inner was
    // built before.
    for (std::string_view s : enums)
      if (!Enum(r.Sub(s), inner)) return false;
    for (std::string_view s : nested)
      if (!Descriptor(r.Sub(s), inner, proto3, depth + 1)) return false;
    return true;
  }

  Db& db_;
  std::unordered_map<std::string, std::size_t> defined_;  // the types of this set, where they start
};

// ---- Lua side

Db* CheckDb(lua_State* L) { return *static_cast<Db**>(lua_touserdata(L, lua_upvalueindex(1))); }

// Runs when the collector frees the userdata, which happens once neither the module's functions
// nor anything else refers to it. The slot is cleared after the delete, so a second call would
// delete null, which does nothing.
int DbGc(lua_State* L) {
  auto** slot = static_cast<Db**>(luaL_checkudata(L, 1, kDbMeta));
  delete *slot;
  *slot = nullptr;
  return 0;
}

// Takes the name with or without a leading dot. The pointer leads into the messages vector, so it
// holds only until a load replaces that vector.
const MessageType* FindMessage(const Db& db, std::string_view name) {
  auto it = db.messageIndex.find(std::string(Bare(name)));
  return it == db.messageIndex.end() ? nullptr : &db.messages[it->second];
}

// Returns true, or false with the 1-based position and an error text. The arguments are checked
// before any object with a destructor exists, because a Lua error may leave by longjmp and skip
// destructors. The result is moved into the same Db object, whose address the functions' shared
// userdata keeps.
int Load(lua_State* L) {
  std::size_t len = 0;
  const char* bytes = luaL_checklstring(L, 1, &len);
  Db* db = CheckDb(L);
  // Parsed into a copy: a set that fails leaves the database as it was.
  auto next = std::make_unique<Db>(*db);
  DescriptorParser parser(*next);
  auto* b = reinterpret_cast<const std::uint8_t*>(bytes);
  // Resolve runs only after every file of the set has been read, so files may refer to each other
  // in any order.
  if (!parser.FileSet(Reader{b, b + len, b}) || !parser.Resolve()) {
    lua_pushboolean(L, 0);
    lua_pushnumber(L, static_cast<lua_Number>(parser.failPos + 1));
    std::string text = "pb.load: " + parser.failText + " at byte " + std::to_string(parser.failPos + 1);
    lua_pushlstring(L, text.data(), text.size());
    return 3;
  }
  *db = std::move(*next);
  lua_pushboolean(L, 1);
  return 1;
}

// ---- decoding

// A 64-bit integer is a number when the double holds it exactly, otherwise its decimal string, so that no
// value read is ever rounded. (The casts back are guarded: 2^63 and 2^64 do not fit their integer types.)
template <typename Int>
void PushWide(lua_State* L, Int v, double limit) {
  // 9007199254740992 (2^53) survives the trip and is pushed as a number; 9007199254740993 does not
  // and becomes a string. Script code must therefore expect both Lua types from one 64-bit field.
  const auto d = static_cast<double>(v);
  if (d < limit && static_cast<Int>(d) == v) {
    lua_pushnumber(L, d);
  } else {
    std::string s = std::to_string(v);
    lua_pushlstring(L, s.data(), s.size());
  }
}
void PushInteger64(lua_State* L, std::int64_t v) { PushWide(L, v, kTwoTo63); }
void PushUnsigned64(lua_State* L, std::uint64_t v) { PushWide(L, v, kTwoTo64); }

class Decoder {
 public:
  // Made for one decode. On success its methods leave the stack as their comments say; on failure
  // they return at once with values still on it, and Decode resets the top.
  Decoder(lua_State* L, const Db& db) : L_(L), db_(db) {}
  std::string error;

  // Decodes the message's fields into the table on top of the stack.
  bool Message(const MessageType& msg, Reader r, int depth) {
    if (depth >= kMaxDepth) return Fail("messages nested too deeply", r);
    // Room for what one level pushes before the next level makes its own check: the field's name
    // and table, a map's key and value, and a few working slots.
    if (!lua_checkstack(L_, 8)) return Fail("out of stack", r);
    int table = lua_gettop(L_);
    const std::size_t start = r.Pos();
    while (!r.AtEnd()) {
      std::size_t at = r.Pos();
      std::uint64_t tag = 0;
      std::uint32_t number = 0;
      int wire = 0;
      if (!r.Varint(tag) || !SplitTag(tag, number, wire)) return FailAt("bad field tag", at);
      auto it = msg.byNumber.find(number);
      const Field* f = it == msg.byNumber.end() ? nullptr : &msg.fields[it->second];
      // A repeated packable field is accepted both packed and one by one, whichever form the
      // descriptor asks for. A field that arrives with any other wire type is treated like an
      // unknown one and skipped, not reported. So are groups.
      bool known = f && f->type != kGroup &&
                   (wire == WireOf(f->type) || (f->label == kLabelRepeated && IsPackable(f->type) && wire == kLen));
      if (!known) {
        // An end tag here has no group that it could close. SkipValue consumes the ones that
        // belong to a skipped group.
        if (wire == kEndGroup || !SkipValue(r, wire, number, depth)) return FailAt("truncated or bad field", at);
        continue;
      }
      if (!FieldValue(msg, *f, wire, r, table, depth, at)) return false;
    }
    // Must wait until all fields are read, since they come in any order. A proto3 message skips
    // this, so its absent fields stay nil in the table.
    if (!msg.proto3 && !Absent(msg, table, start)) return false;
    return true;
  }

 private:
  bool Fail(const char* what, const Reader& r) { return FailAt(what, r.Pos()); }
  bool FailAt(const std::string& what, std::size_t pos) {
    // The first error stays. It is the most precise one, set where the data went wrong, and the
    // callers just pass false upwards. Positions count from 1, as Lua strings do.
    if (error.empty()) error = what + " at byte " + std::to_string(pos + 1);
    return false;
  }

  // Proto2: a required field must have been read; the other singular scalars read as their defaults.
  bool Absent(const MessageType& msg, int table, std::size_t start) {
    for (const Field& f : msg.fields) {
      if (f.label != kLabelRequired && !f.readsDefault) continue;
      // The filled table itself is the record of what was read, so no separate set of seen fields
      // is kept. A raw read finds nil exactly for a field that was not stored.
      lua_pushlstring(L_, f.name.data(), f.name.size());
      lua_rawget(L_, table);
      bool missing = lua_isnil(L_, -1);
      lua_pop(L_, 1);
      if (!missing) continue;
      if (f.label == kLabelRequired) return FailAt("missing required field '" + f.name + "' of " + msg.name, start);
      lua_pushlstring(L_, f.name.data(), f.name.size());
      switch (f.defaultKind) {
        case Field::Default::Number: lua_pushnumber(L_, f.defaultNumber); break;
        case Field::Default::String: lua_pushlstring(L_, f.defaultString.data(), f.defaultString.size()); break;
        case Field::Default::Bool: lua_pushboolean(L_, f.defaultNumber != 0); break;
      }
      lua_rawset(L_, table);
    }
    return true;
  }

  // Pushes one scalar (or enum) value read from r.
  bool Scalar(const Field& f, Reader& r) {
    // On true exactly one value has been pushed, on false none.
    std::uint64_t v = 0;
    std::string_view s;
    switch (f.type) {
      case kDouble: {
        if (!r.Fixed(v, 8)) return false;
        double d;
        // Fixed has already put the bits in the machine's order, so copying them gives the double
        // as it was sent. The float below does the same with 32 bits.
        std::memcpy(&d, &v, sizeof d);
        lua_pushnumber(L_, d);
        return true;
      }
      case kFloat: {
        if (!r.Fixed(v, 4)) return false;
        auto bits = static_cast<std::uint32_t>(v);
        float x;
        std::memcpy(&x, &bits, sizeof x);
        lua_pushnumber(L_, x);
        return true;
      }
      case kFixed32: if (!r.Fixed(v, 4)) return false; lua_pushnumber(L_, static_cast<std::uint32_t>(v)); return true;
      case kSfixed32:
        if (!r.Fixed(v, 4)) return false;
        lua_pushnumber(L_, static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
        return true;
      case kFixed64: if (!r.Fixed(v, 8)) return false; PushUnsigned64(L_, v); return true;
      case kSfixed64: if (!r.Fixed(v, 8)) return false; PushInteger64(L_, static_cast<std::int64_t>(v)); return true;
      case kString:
      case kBytes:
        if (!r.Bytes(s)) return false;
        if (f.checkUtf8 && !ValidUtf8(s)) {
          // Tells Value which error text to use, since false alone would read as truncated data.
          badUtf8_ = true;
          return false;
        }
        lua_pushlstring(L_, s.data(), s.size());
        return true;
      default: break;
    }
    // The types that returned above have fixed width or a length; every type left is a varint.
    if (!r.Varint(v)) return false;
    switch (f.type) {
      case kInt64: PushInteger64(L_, static_cast<std::int64_t>(v)); break;
      case kUint64: PushUnsigned64(L_, v); break;
      // A negative int32 is sent sign-extended in ten bytes; its low 32 bits hold the value.
      case kInt32: lua_pushnumber(L_, static_cast<std::int32_t>(static_cast<std::uint32_t>(v))); break;
      case kUint32: lua_pushnumber(L_, static_cast<std::uint32_t>(v)); break;
      case kBool: lua_pushboolean(L_, v != 0); break;
      case kSint32: {
        auto u = static_cast<std::uint32_t>(v);
        // Zigzag: the lowest bit is the sign, the rest the magnitude. For u = 5, 5 >> 1 is 2, and
        // ~(1) + 1 is all ones, so the result is ~2 = -3. For u = 4 the mask is 0 and the result
        // 2.
        lua_pushnumber(L_, static_cast<std::int32_t>((u >> 1) ^ (~(u & 1) + 1)));
        break;
      }
      case kSint64: PushInteger64(L_, static_cast<std::int64_t>((v >> 1) ^ (~(v & 1) + 1))); break;
      case kEnum: {
        auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        const EnumType& e = db_.enums[f.enumType];
        auto it = e.byNumber.find(n);
        if (it != e.byNumber.end())
          lua_pushlstring(L_, it->second.data(), it->second.size());
        else
          lua_pushnumber(L_, n);  // a number this enum does not name stays a number
        break;
      }
      default: return false;
    }
    return true;
  }

  // Pushes the value of a non-map field: a scalar, or a message decoded into a new table.
  bool Value(const Field& f, Reader& r, int depth, std::size_t at) {
    if (f.type != kMessage) {
      if (!Scalar(f, r))
        return FailAt(badUtf8_ ? "invalid UTF-8 in string field '" + f.name + "'" : std::string("truncated value"), at);
      return true;
    }
    std::string_view s;
    if (!r.Bytes(s)) return FailAt("truncated message", at);
    // The new table is on top when Message starts, which is where it looks for the table to fill.
    lua_newtable(L_);
    return Message(db_.messages[f.message], r.Sub(s), depth + 1);
  }

  // The table under the field's name in the table at index table, made when missing.
  void FieldTable(const Field& f, int table) {
    // Leaves that table on top of the stack, for the caller to pop. Finding the existing one is
    // what lets list elements, map entries and message parts that arrive separately gather in one
    // table.
    lua_pushlstring(L_, f.name.data(), f.name.size());
    lua_rawget(L_, table);
    if (!lua_istable(L_, -1)) {
      lua_pop(L_, 1);
      lua_newtable(L_);
      lua_pushlstring(L_, f.name.data(), f.name.size());
      // rawset consumes the key and this copy, so the table itself stays on top.
      lua_pushvalue(L_, -2);
      lua_rawset(L_, table);
    }
  }

  // Reads one occurrence of a known field and stores it into the table at index table. On success
  // the stack is as high as before the call.
  bool FieldValue(const MessageType& msg, const Field& f, int wire, Reader& r, int table, int depth,
                  std::size_t at) {
    if (f.isMap) return MapEntry(f, r, table, depth, at);
    if (f.label == kLabelRepeated) {
      FieldTable(f, table);
      int list = lua_gettop(L_);
      if (wire == kLen && IsPackable(f.type)) {
        std::string_view s;
        if (!r.Bytes(s)) return FailAt("truncated packed field", at);
        // The elements are read within their own block, so one that is cut off at its end fails
        // and cannot take bytes from the next field.
        Reader pr = r.Sub(s);
        while (!pr.AtEnd()) {
          if (!Scalar(f, pr)) return FailAt("truncated packed field", at);
          // Appends after the elements already there, so a field split over several blocks, or
          // mixed with single elements, becomes one list in wire order.
          lua_rawseti(L_, list, static_cast<int>(lua_objlen(L_, list)) + 1);
        }
      } else {
        if (!Value(f, r, depth, at)) return false;
        lua_rawseti(L_, list, static_cast<int>(lua_objlen(L_, list)) + 1);
      }
      lua_pop(L_, 1);
      return true;
    }
    // Of a oneof, the member read last is the one set.
    for (std::size_t other : f.oneofOthers) {
      const std::string& name = msg.fields[other].name;
      lua_pushlstring(L_, name.data(), name.size());
      lua_pushnil(L_);
      lua_rawset(L_, table);
    }
    if (f.type == kMessage) {
      // A message seen again merges into the one already read.
      std::string_view s;
      // The table is fetched rather than made new, so fields of the earlier part stay unless this
      // part sets them again. The oneof loop above does not list the field itself, so a message
      // member of a oneof merges too.
      if (!r.Bytes(s)) return FailAt("truncated message", at);
      FieldTable(f, table);
      if (!Message(db_.messages[f.message], r.Sub(s), depth + 1)) return false;
      lua_pop(L_, 1);
      return true;
    }
    // The name goes first, as rawset wants the key below the value. A plain value seen twice is
    // overwritten, so the last one counts.
    lua_pushlstring(L_, f.name.data(), f.name.size());
    if (!Value(f, r, depth, at)) return false;
    lua_rawset(L_, table);
    return true;
  }

  // Stands in for a key or value that a map entry leaves out: the type's zero, with an enum's 0
  // given by name where it has one.
  void PushDefault(const Field& f) {
    switch (f.type) {
      case kString: case kBytes: lua_pushliteral(L_, ""); break;
      case kBool: lua_pushboolean(L_, 0); break;
      case kMessage: lua_newtable(L_); break;
      case kEnum: {
        const EnumType& e = db_.enums[f.enumType];
        auto it = e.byNumber.find(0);
        if (it != e.byNumber.end())
          lua_pushlstring(L_, it->second.data(), it->second.size());
        else
          lua_pushnumber(L_, 0);
        break;
      }
      default: lua_pushnumber(L_, 0); break;
    }
  }

  bool MapEntry(const Field& f, Reader& r, int table, int depth, std::size_t at) {
    std::string_view s;
    if (!r.Bytes(s)) return FailAt("truncated map entry", at);
    // The entry is a message level of its own. It is not read through Message, so the depth is
    // checked here.
    if (depth + 1 >= kMaxDepth) return FailAt("messages nested too deeply", at);
    const MessageType& entry = db_.messages[f.message];
    // Both fields exist, since Resolve refuses a map entry type without them.
    const Field& kf = entry.fields[entry.byNumber.at(1)];
    const Field& vf = entry.fields[entry.byNumber.at(2)];
    FieldTable(f, table);
    int map = lua_gettop(L_);
    // Two fixed slots wait for key and value, which may come in either order or not at all. A
    // later occurrence replaces the earlier one in its slot.
    lua_pushnil(L_);  // key
    lua_pushnil(L_);  // value
    int key = map + 1, value = map + 2;
    Reader er = r.Sub(s);
    while (!er.AtEnd()) {
      std::size_t eat = er.Pos();
      std::uint64_t tag = 0;
      std::uint32_t number = 0;
      int wire = 0;
      if (!er.Varint(tag) || !SplitTag(tag, number, wire)) return FailAt("bad field tag", eat);
      const Field* ef = number == 1 ? &kf : number == 2 ? &vf : nullptr;
      if (!ef || ef->type == kGroup || wire != WireOf(ef->type)) {
        if (wire == kEndGroup || !SkipValue(er, wire, number, depth + 1)) return FailAt("truncated or bad field", eat);
        continue;
      }
      if (!Value(*ef, er, depth + 1, eat)) return false;
      lua_replace(L_, number == 1 ? key : value);
    }
    // A missing key must become a value before the rawset below, because Lua raises an error for a
    // nil key. A nil value would store nothing and lose the entry.
    if (lua_isnil(L_, key)) {
      PushDefault(kf);
      lua_replace(L_, key);
    }
    if (lua_isnil(L_, value)) {
      PushDefault(vf);
      lua_replace(L_, value);
    }
    // Takes the two slots, leaving the map on top. For a key that was sent twice the later entry
    // wins.
    lua_rawset(L_, map);
    lua_pop(L_, 1);
    return true;
  }

  lua_State* L_;
  const Db& db_;
  bool badUtf8_ = false;
};

// Returns the table, or nil and an error text. Only wrong argument types raise an error.
int Decode(lua_State* L) {
  std::size_t nameLen = 0, len = 0;
  const char* name = luaL_checklstring(L, 1, &nameLen);
  const char* bytes = luaL_checklstring(L, 2, &len);
  const Db* db = CheckDb(L);
  const MessageType* msg = FindMessage(*db, std::string_view(name, nameLen));
  if (!msg) {
    lua_pushnil(L);
    lua_pushfstring(L, "pb.decode: unknown type '%s'", name);
    return 2;
  }
  // Name and bytes stay at 1 and 2 during the decode: the reader points into the byte string, and
  // being on the stack keeps the collector from freeing it. The new table gets index 3.
  lua_settop(L, 2);
  lua_newtable(L);
  Decoder d(L, *db);
  auto* b = reinterpret_cast<const std::uint8_t*>(bytes);
  if (!d.Message(*msg, Reader{b, b + len, b}, 0)) {
    // Drops the half-filled tables and whatever the failed levels left on the stack.
    lua_settop(L, 2);
    lua_pushnil(L);
    std::string text = "pb.decode: " + d.error;
    lua_pushlstring(L, text.data(), text.size());
    return 2;
  }
  lua_settop(L, 3);
  return 1;
}

// ---- encoding

void PutVarint(std::string& out, std::uint64_t v) {
  // The reverse of Reader::Varint. 300 is written as AC (0x2c with the high bit set) and then 02.
  // Zero skips the loop and still gives one byte.
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}
void PutFixed(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
// Number 3 with kLen gives 3 * 8 + 2 = 26, a single byte; from number 16 on a tag takes two or
// more.
void PutTag(std::string& out, std::uint32_t number, int wire) {
  PutVarint(out, (static_cast<std::uint64_t>(number) << 3) | static_cast<std::uint64_t>(wire));
}

class Encoder {
 public:
  // Made for one encode. Bytes are only appended to out, and after a failure out may hold part of
  // a message, which Encode throws away.
  Encoder(lua_State* L, const Db& db) : L_(L), db_(db) {}
  std::string error;

  // Encodes the table at index idx as the message.
  bool Message(const MessageType& msg, int idx, std::string& out, int depth) {
    // Without the bound a table reached again through its own fields would recurse until the
    // native stack ran out.
    if (depth >= kMaxDepth) return Fail(nullptr, "messages nested too deeply (a table that contains itself?)");
    if (!lua_checkstack(L_, 8)) return Fail(nullptr, "out of stack");
    // Walks the type's fields, not the table's keys, so the output order is fixed and a key that
    // names no field is ignored. The reads are raw, so values that a metatable would supply count
    // as absent.
    for (const Field& f : msg.fields) {
      lua_pushlstring(L_, f.name.data(), f.name.size());
      lua_rawget(L_, idx);
      int v = lua_gettop(L_);
      bool ok = true;
      if (f.label == kLabelRequired && lua_isnil(L_, v))
        return Fail(nullptr, "missing required field '" + f.name + "' of " + msg.name);
      if (!lua_isnil(L_, v)) {
        if (f.isMap)
          ok = Map(f, v, out, depth);
        else if (f.label == kLabelRepeated)
          ok = Repeated(f, v, out, depth);
        else
          ok = Single(f, v, out, depth);
      }
      // Back to the height before the field, whatever the branch above left, so a message with
      // many fields does not grow the stack.
      lua_settop(L_, v - 1);
      if (!ok) return false;
    }
    return true;
  }

 private:
  bool Fail(const Field* f, const std::string& what) {
    if (error.empty()) error = f ? "field '" + f->name + "': " + what : what;
    return false;
  }
  bool TypeError(const Field* f, const char* expected, int idx) {
    return Fail(f, std::string(expected) + " expected, got " + lua_typename(L_, lua_type(L_, idx)));
  }

  // An integral number within [lo, hi), or for 64-bit kinds also a decimal string.
  bool Integer(const Field& f, int idx, double lo, double hi, bool wide, std::int64_t& s, std::uint64_t& u,
               bool& negative) {
    // Tests the actual type, because Lua's own conversion would take a numeric string for a number
    // even in a 32-bit field. Both s and u are set on success: the same 64 bits, seen as signed
    // and as unsigned.
    if (lua_type(L_, idx) == LUA_TNUMBER) {
      double d = lua_tonumber(L_, idx);
      // Written as a negated test so that NaN, for which each comparison is false, is refused too.
      // The floor test then refuses fractions.
      if (!(d >= lo && d < hi) || d != std::floor(d)) return Fail(&f, "integer out of range");
      negative = d < 0;
      if (negative) {
        // A negative double goes through the signed type, since casting it directly to an unsigned
        // one is undefined.
        s = static_cast<std::int64_t>(d);
        u = static_cast<std::uint64_t>(s);
      } else {
        u = static_cast<std::uint64_t>(d);
        s = static_cast<std::int64_t>(u);
      }
      return true;
    }
    if (wide && lua_type(L_, idx) == LUA_TSTRING) {
      std::size_t len = 0;
      const char* p = lua_tolstring(L_, idx, &len);
      std::size_t i = 0;
      negative = len > 0 && p[0] == '-';
      if (negative) ++i;
      // Refuses the empty string and a lone minus sign. A plus sign, spaces and hex digits fail in
      // the loop.
      if (i == len) return Fail(&f, "bad integer string");
      std::uint64_t acc = 0;
      for (; i < len; ++i) {
        if (p[i] < '0' || p[i] > '9') return Fail(&f, "bad integer string");
        std::uint64_t digit = static_cast<std::uint64_t>(p[i] - '0');
        // Tests before multiplying whether acc * 10 + digit still fits 64 bits. With acc at
        // 1844674407370955161 the digit 5 gives exactly 2^64 - 1 and passes, while 6 is refused.
        if (acc > (~std::uint64_t{0} - digit) / 10) return Fail(&f, "integer out of range");
        acc = acc * 10 + digit;
      }
      if (negative) {
        // An unsigned field has lo = 0 and refuses any minus sign. A signed one allows a magnitude
        // of 2^63, one more than on the positive side, for the smallest int64.
        if (lo >= 0 || acc > (std::uint64_t{1} << 63)) return Fail(&f, "integer out of range");
        // Two's complement negation done unsigned, where it cannot overflow: for "-5" u becomes
        // 2^64 - 5 and s is -5.
        u = ~acc + 1;
        s = static_cast<std::int64_t>(u);
      } else {
        if (lo < 0 && acc > (std::uint64_t{1} << 63) - 1) return Fail(&f, "integer out of range");
        u = acc;
        s = static_cast<std::int64_t>(u);
      }
      // "-0" is plain zero. Left marked as negative, the zigzag step for sint64 would flip all its
      // bits and write another value.
      if (acc == 0) negative = false;
      return true;
    }
    return TypeError(&f, wide ? "integer or decimal string" : "integer", idx);
  }

  // Appends the value at idx without its tag; isDefault tells that it is the type's zero value.
  bool Scalar(const Field& f, int idx, std::string& out, bool& isDefault) {
    // Upper bounds are exclusive: 2^31, 2^32, 2^63 and 2^64 are exact doubles, their predecessors are not.
    constexpr double kI32Lo = -2147483648.0, kI32Hi = 2147483648.0, kU32Hi = 4294967296.0;
    std::int64_t s = 0;
    std::uint64_t u = 0;
    bool neg = false;
    isDefault = false;
    switch (f.type) {
      case kDouble:
      case kFloat: {
        if (lua_type(L_, idx) != LUA_TNUMBER) return TypeError(&f, "number", idx);
        double d = lua_tonumber(L_, idx);
        // Negative zero equals 0 but has other bits, so it does not count as the default and is
        // still written.
        isDefault = d == 0 && !std::signbit(d);
        if (f.type == kDouble) {
          std::memcpy(&u, &d, sizeof d);
          PutFixed(out, u, 8);
        } else {
          float x = static_cast<float>(d);
          std::uint32_t bits;
          std::memcpy(&bits, &x, sizeof bits);
          PutFixed(out, bits, 4);
        }
        return true;
      }
      case kBool:
        if (lua_type(L_, idx) != LUA_TBOOLEAN) return TypeError(&f, "boolean", idx);
        isDefault = !lua_toboolean(L_, idx);
        out.push_back(isDefault ? '\0' : '\1');
        return true;
      case kString:
      case kBytes: {
        if (lua_type(L_, idx) != LUA_TSTRING) return TypeError(&f, "string", idx);
        std::size_t len = 0;
        const char* p = lua_tolstring(L_, idx, &len);
        if (f.checkUtf8 && !ValidUtf8(std::string_view(p, len))) return Fail(&f, "string is not valid UTF-8");
        isDefault = len == 0;
        PutVarint(out, len);
        out.append(p, len);
        return true;
      }
      case kEnum: {
        if (lua_type(L_, idx) == LUA_TSTRING) {
          const EnumType& e = db_.enums[f.enumType];
          auto it = e.byName.find(lua_tostring(L_, idx));
          if (it == e.byName.end()) return Fail(&f, std::string("unknown enum value '") + lua_tostring(L_, idx) + "'");
          s = it->second;
        } else if (!Integer(f, idx, kI32Lo, kI32Hi, false, s, u, neg)) {
          return false;
        }
        isDefault = s == 0;
        PutVarint(out, static_cast<std::uint64_t>(s));  // negative values take ten bytes, as int32 does
        return true;
      }
      case kInt32:
      case kSint32:
      case kSfixed32:
        if (!Integer(f, idx, kI32Lo, kI32Hi, false, s, u, neg)) return false;
        break;
      case kUint32:
      case kFixed32:
        if (!Integer(f, idx, 0, kU32Hi, false, s, u, neg)) return false;
        break;
      case kInt64:
      case kSint64:
      case kSfixed64:
        if (!Integer(f, idx, -kTwoTo63, kTwoTo63, true, s, u, neg)) return false;
        break;
      case kUint64:
      case kFixed64:
        if (!Integer(f, idx, 0, kTwoTo64, true, s, u, neg)) return false;
        break;
      default:
        return Fail(&f, "unsupported field type");
    }
    // u holds the bits of either sign, so one test serves signed and unsigned types.
    isDefault = u == 0;
    switch (f.type) {
      // For a negative int32, u is already sign-extended to 64 bits, so it is written in the ten
      // bytes that the wire form asks for.
      case kInt32: case kInt64: case kUint32: case kUint64: PutVarint(out, u); break;
      case kSint32: {
        // Zigzag keeps small negative numbers short: for -3 the shift gives 0xfffffffa, and
        // flipping all bits gives 5. The shift is done unsigned in 32 bits, so the top bit just
        // drops out.
        auto v = static_cast<std::uint32_t>(s);
        PutVarint(out, (v << 1) ^ (neg ? 0xffffffffu : 0u));
        break;
      }
      case kSint64: PutVarint(out, (u << 1) ^ (neg ? ~std::uint64_t{0} : 0)); break;
      case kFixed32: case kSfixed32: PutFixed(out, u, 4); break;
      default: PutFixed(out, u, 8); break;
    }
    return true;
  }

  // Appends the tagged value at idx (a scalar or a message table).
  bool Tagged(const Field& f, int idx, std::string& out, int depth, bool skipDefault) {
    if (f.type == kGroup) return Fail(&f, "groups are not supported");
    if (f.type == kMessage) {
      if (!lua_istable(L_, idx)) return TypeError(&f, "table", idx);
      // The length comes before the content and is not known until the content is written, so each
      // nested message is built in a string of its own. An empty table still writes a tag and
      // length 0, which records that the message is present.
      std::string body;
      if (!Message(db_.messages[f.message], idx, body, depth + 1)) return false;
      PutTag(out, f.number, kLen);
      PutVarint(out, body.size());
      out += body;
      return true;
    }
    // Whether the value is a default is known only once Scalar has written it, so tag and value
    // are written first and cut off again when they are to be left out.
    std::size_t mark = out.size();
    PutTag(out, f.number, WireOf(f.type));
    bool isDefault = false;
    if (!Scalar(f, idx, out, isDefault)) return false;
    if (skipDefault && isDefault) out.resize(mark);
    return true;
  }

  bool Single(const Field& f, int idx, std::string& out, int depth) {
    return Tagged(f, idx, out, depth, f.implicitPresence);
  }

  bool Repeated(const Field& f, int idx, std::string& out, int depth) {
    if (!lua_istable(L_, idx)) return TypeError(&f, "table", idx);
    // The length operator's count, so a list should have no holes: a nil below that count fails as
    // a wrong type, and elements beyond it are not seen.
    int n = static_cast<int>(lua_objlen(L_, idx));
    if (f.packed) {
      // An empty packed list writes nothing at all, not a block of length 0.
      if (n == 0) return true;
      std::string body;
      bool isDefault = false;
      for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L_, idx, i);
        // isDefault is ignored here, because leaving out a zero would move the elements after it.
        bool ok = Scalar(f, lua_gettop(L_), body, isDefault);
        lua_pop(L_, 1);
        if (!ok) return false;
      }
      PutTag(out, f.number, kLen);
      PutVarint(out, body.size());
      out += body;
      return true;
    }
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L_, idx, i);
      bool ok = Tagged(f, lua_gettop(L_), out, depth, false);
      lua_pop(L_, 1);
      if (!ok) return false;
    }
    return true;
  }

  // Entries are written in key order, so that the same table always gives the same bytes.
  bool Map(const Field& f, int idx, std::string& out, int depth) {
    if (!lua_istable(L_, idx)) return TypeError(&f, "table", idx);
    // The entry counts as a level, as it does in the decoder, so what is written within the limit
    // can be read within it.
    if (depth + 1 >= kMaxDepth) return Fail(&f, "messages nested too deeply");
    const MessageType& entry = db_.messages[f.message];
    const Field& kf = entry.fields[entry.byNumber.at(1)];
    const Field& vf = entry.fields[entry.byNumber.at(2)];
    // Collected first and written after the sort, because lua_next promises no order.
    std::vector<std::pair<std::string, std::string>> entries;  // encoded key, encoded rest
    lua_pushnil(L_);
    while (lua_next(L_, idx)) {
      int k = lua_gettop(L_) - 1, v = k + 1;
      // A key is copied before it is read, so that reading it cannot change the one lua_next goes on from.
      lua_pushvalue(L_, k);
      std::string key, value;
      // Zero keys and empty values are written out in full, since skipDefault is false for both.
      bool ok = Tagged(kf, lua_gettop(L_), key, depth + 1, false) && Tagged(vf, v, value, depth + 1, false);
      // Drops the value and the copy of the key but keeps the key itself, which lua_next needs to
      // find the next entry.
      lua_settop(L_, k);
      if (!ok) {
        lua_pop(L_, 1);
        return false;
      }
      entries.emplace_back(std::move(key), std::move(value));
    }
    // The order is that of the encoded bytes, not of the numbers: key 256 (80 02) comes before 129
    // (81 01). It only has to be the same each time.
    std::sort(entries.begin(), entries.end());
    for (auto& e : entries) {
      PutTag(out, f.number, kLen);
      PutVarint(out, e.first.size() + e.second.size());
      out += e.first;
      out += e.second;
    }
    return true;
  }

  lua_State* L_;
  const Db& db_;
};

// Returns the bytes as a Lua string, or nil and an error text. Wrong argument types raise an error
// before any string or encoder exists.
int Encode(lua_State* L) {
  std::size_t nameLen = 0;
  const char* name = luaL_checklstring(L, 1, &nameLen);
  luaL_checktype(L, 2, LUA_TTABLE);
  const Db* db = CheckDb(L);
  const MessageType* msg = FindMessage(*db, std::string_view(name, nameLen));
  if (!msg) {
    lua_pushnil(L);
    lua_pushfstring(L, "pb.encode: unknown type '%s'", name);
    return 2;
  }
  lua_settop(L, 2);
  Encoder e(L, *db);
  std::string out;
  // Index 2 is the caller's table, which stays in place during the encode.
  if (!e.Message(*msg, 2, out, 0)) {
    lua_settop(L, 2);
    lua_pushnil(L);
    std::string text = "pb.encode: " + e.error;
    lua_pushlstring(L, text.data(), text.size());
    return 2;
  }
  // Pushed with its length, since the bytes may contain zeros; Lua makes its own copy.
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

}  // namespace

int LuaOpenPb(lua_State* L) {
  // The userdata holds just a pointer, null until the metatable is set. The Db is created after
  // that, so once it exists the collector knows how to free it, and an error raised earlier leaves
  // nothing behind.
  auto** slot = static_cast<Db**>(lua_newuserdata(L, sizeof(Db*)));
  *slot = nullptr;
  // True only the first time in a state; a second module instance finds the metatable in the
  // registry and shares it.
  if (luaL_newmetatable(L, kDbMeta)) {
    lua_pushcfunction(L, DbGc);
    lua_setfield(L, -2, "__gc");
  }
  lua_setmetatable(L, -2);
  *slot = new Db();
  int db = lua_gettop(L);
  lua_newtable(L);
  static const luaL_Reg functions[] = {{"load", Load}, {"encode", Encode}, {"decode", Decode}};
  for (const luaL_Reg& r : functions) {
    // The functions share one userdata as their first upvalue, where CheckDb looks for it, so what
    // load adds is seen by encode and decode. It lives as long as one of them does.
    lua_pushvalue(L, db);
    lua_pushcclosure(L, r.func, 1);
    lua_setfield(L, -2, r.name);
  }
  // Takes the userdata from below the module table, which is then the single result.
  lua_remove(L, db);
  return 1;
}

}  // namespace engine
