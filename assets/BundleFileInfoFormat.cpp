/*
 * Reads and writes bundle records as a .NET binary-formatter stream, limited to one array of one
 * record type. Reader walks the tagged records through Cursor, which checks the bytes left before
 * it reads and throws Failure. References may point to objects that come later, so ids are kept
 * and Resolve looks them up at the end marker. Until then strings are views into the input, which
 * must outlive the Reader. Read turns a Failure into false and a message, while Write emits the
 * same shape in one pass.
 */
#include "assets/BundleFileInfoFormat.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace Kestra {
namespace {

// Record types.
constexpr std::uint8_t kSerializedStreamHeader = 0;
constexpr std::uint8_t kClassWithId = 1;
constexpr std::uint8_t kClassWithMembersAndTypes = 5;
constexpr std::uint8_t kBinaryObjectString = 6;
constexpr std::uint8_t kBinaryArray = 7;
constexpr std::uint8_t kMemberReference = 9;
constexpr std::uint8_t kObjectNull = 10;
constexpr std::uint8_t kMessageEnd = 11;
constexpr std::uint8_t kBinaryLibrary = 12;
constexpr std::uint8_t kObjectNullMultiple256 = 13;
constexpr std::uint8_t kObjectNullMultiple = 14;

// Member and element types.
constexpr std::uint8_t kTypePrimitive = 0;
constexpr std::uint8_t kTypeString = 1;
constexpr std::uint8_t kTypeObject = 2;
constexpr std::uint8_t kTypeSystemClass = 3;
constexpr std::uint8_t kTypeClass = 4;
constexpr std::uint8_t kTypeObjectArray = 5;
constexpr std::uint8_t kTypeStringArray = 6;
constexpr std::uint8_t kTypePrimitiveArray = 7;

// Primitive types.
constexpr std::uint8_t kPrimChar = 3;
constexpr std::uint8_t kPrimDecimal = 5;
constexpr std::uint8_t kPrimInt32 = 8;
constexpr std::uint8_t kPrimString = 18;

constexpr std::uint8_t kArraySingle = 0;
constexpr std::int32_t kRootId = 1;
constexpr std::int32_t kHeaderId = -1;
constexpr std::int32_t kLibraryId = 2;
constexpr std::int32_t kFirstRecordId = 3;
constexpr std::int32_t kMajorVersion = 1;
constexpr std::int32_t kMinorVersion = 0;
// Each byte carries 7 bits, so four reach only 28 and a 31-bit length needs a fifth.
constexpr int kMaxLengthPrefixBytes = 5;
// A reference is a tag byte and a 4-byte id: 1 + 4 = 5 bytes.
constexpr std::size_t kMinElementBytes = 5;

constexpr std::string_view kNameMember = "bundleName";
constexpr std::string_view kSizeMember = "size";
constexpr std::string_view kMd5Member = "md5";

// Bytes of a primitive value of fixed size; 0 for the variable-sized and invalid ones.
int PrimitiveSize(std::uint8_t type) {
  switch (type) {
    case 1: case 2: case 10: return 1;         // Boolean, Byte, SByte
    case 7: case 14: return 2;                 // Int16, UInt16
    case 8: case 11: case 15: return 4;        // Int32, Single, UInt32
    case 6: case 9: case 12: case 13: case 16: return 8;  // Double, Int64, TimeSpan, DateTime, UInt64
    default: return 0;
  }
}

bool IsPrimitive(std::uint8_t type) {
  return PrimitiveSize(type) > 0 || type == kPrimChar || type == kPrimDecimal || type == kPrimString;
}

struct Failure {
  const char* what;
};

// Reads forward only. m_p stays between m_begin and m_end because the bytes left are checked
// before it moves. After a Failure it stands at or near the bad bytes, which is the position
// Offset() then gives for the message.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> data) : m_begin(data.data()), m_p(data.data()), m_end(data.data() + data.size()) {}

  std::size_t Remaining() const { return static_cast<std::size_t>(m_end - m_p); }
  std::size_t Offset() const { return static_cast<std::size_t>(m_p - m_begin); }

  std::uint8_t U8() {
    if (m_p == m_end) throw Failure{"unexpected end of data"};
    return *m_p++;
  }
  std::int32_t I32() {
    if (Remaining() < 4) throw Failure{"unexpected end of data"};
    // Little-endian, put together byte by byte, so host byte order and alignment do not matter: 2C
    // 01 00 00 gives 300. The casts come before the shifts because a byte promoted to int and
    // shifted by 24 could reach the sign bit.
    const std::uint32_t v = static_cast<std::uint32_t>(m_p[0]) | static_cast<std::uint32_t>(m_p[1]) << 8 |
                            static_cast<std::uint32_t>(m_p[2]) << 16 | static_cast<std::uint32_t>(m_p[3]) << 24;
    m_p += 4;
    return static_cast<std::int32_t>(v);
  }
  // A count of items that each take at least one more byte.
  std::int32_t Count() {
    const std::int32_t n = I32();
    // Refused here, a forged count cannot drive a large resize: 1000000 items with 200 bytes left
    // fail at once.
    if (n < 0 || static_cast<std::size_t>(n) > Remaining()) throw Failure{"bad count"};
    return n;
  }
  void Skip(std::size_t n) {
    if (Remaining() < n) throw Failure{"unexpected end of data"};
    m_p += n;
  }
  // LengthPrefixedString: 7-bit encoded byte length, then UTF-8.
  std::string_view String() {
    std::uint32_t length = 0;
    for (int i = 0;; ++i) {
      const std::uint8_t b = U8();
      // The fifth byte lands at bit 28, so a value above 7 would pass 31 bits. A set continuation
      // bit fails the same test, which bounds the loop. Lengths come low bits first: AC 02 gives
      // 44 + (2 << 7) = 300.
      if (i == kMaxLengthPrefixBytes - 1 && b > 0x07) throw Failure{"bad string length"};
      length |= static_cast<std::uint32_t>(b & 0x7f) << (7 * i);
      if (!(b & 0x80)) break;
    }
    if (length > Remaining()) throw Failure{"unexpected end of data"};
    std::string_view s(reinterpret_cast<const char*>(m_p), length);
    m_p += length;
    return s;
  }
  void SkipPrimitive(std::uint8_t type) {
    if (const int n = PrimitiveSize(type)) {
      Skip(static_cast<std::size_t>(n));
    } else if (type == kPrimDecimal || type == kPrimString) {
      String();
    } else if (type == kPrimChar) {
      const std::uint8_t lead = U8();
      // The lead byte of a UTF-8 character tells how many bytes follow it; E2, for example, is
      // followed by two.
      Skip(lead < 0x80 ? 0 : lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1);
    } else {
      throw Failure{"bad primitive type"};
    }
  }

 private:
  const std::uint8_t* m_begin;
  const std::uint8_t* m_p;
  const std::uint8_t* m_end;
};

// The values index the seen table in ReadMeta, so a new role needs a larger table there.
enum class Role : std::uint8_t { Skip, Name, Size, Md5 };

struct Member {
  Role role;
  std::uint8_t type;
  std::uint8_t primitive;
};

struct ClassMeta {
  std::vector<Member> members;
};

// A string member: its text, a reference to a string record, or null.
struct StringField {
  std::string_view text;
  std::int32_t ref = 0;
  enum Kind : std::uint8_t { Text, Ref, Null } kind = Null;
};

struct Record {
  StringField name;
  std::int32_t size = 0;
  StringField md5;
};

// index counts into m_strings or m_records, depending on kind; None marks an unused entry of the
// dense table.
struct Target {
  enum Kind : std::uint8_t { String, Record, None } kind;
  std::uint32_t index;
};

// Object ids to their records. A formatter numbers its objects 1, 2, 3, ..., so ids up to a bound that the
// stream's size gives (every object takes bytes) live in a table indexed by id, grown as they come; other
// ids go to an open-addressing table.
class IdTable {
 public:
  // A 1000-byte stream gives 1000 / 5 + 64 = 264, so ids 1 to 263 use the dense table. The limit
  // ties that table's memory to the input size: one huge id in a small stream goes to the sparse
  // table instead of forcing a huge resize.
  explicit IdTable(std::size_t streamBytes)
      : m_denseLimit(std::min<std::size_t>(static_cast<std::size_t>(INT32_MAX), streamBytes / kMinElementBytes + 64)) {}

  bool Insert(std::int32_t id, Target target) {
    if (id > 0 && static_cast<std::size_t>(id) < m_denseLimit) {
      const auto i = static_cast<std::size_t>(id);
      if (i >= m_dense.size())
        m_dense.resize(std::min(m_denseLimit, std::max<std::size_t>(i + 1, 2 * m_dense.size())), {Target::None, 0});
      if (m_dense[i].kind != Target::None) return false;
      m_dense[i] = target;
      return true;
    }
    return InsertSparse(id, target);
  }
  const Target* Find(std::int32_t id) const {
    // Must stay the same test as in Insert, or an id would be sought in the table it was not put
    // into.
    if (id > 0 && static_cast<std::size_t>(id) < m_denseLimit) {
      const auto i = static_cast<std::size_t>(id);
      return i < m_dense.size() && m_dense[i].kind != Target::None ? &m_dense[i] : nullptr;
    }
    return FindSparse(id);
  }

 private:
  bool InsertSparse(std::int32_t id, Target target) {
    // Keeps at least half of the slots free, so Probe always meets an empty one. The first entry
    // creates 16 slots, and the ninth doubles them to 32.
    if (2 * (m_count + 1) > m_slots.size()) Rehash(std::max<std::size_t>(16, 2 * m_slots.size()));
    Slot& s = Probe(id);
    if (s.used) return false;
    s = {id, target, true};
    ++m_count;
    return true;
  }
  const Target* FindSparse(std::int32_t id) const {
    if (m_slots.empty()) return nullptr;
    const Slot& s = const_cast<IdTable*>(this)->Probe(id);
    return s.used ? &s.target : nullptr;
  }

  struct Slot {
    std::int32_t id;
    Target target;
    bool used;
  };
  // Returns the slot that holds id, or the free slot where it would go. It needs a power-of-two
  // table with at least one free slot; without one, the search for an absent id would not end.
  Slot& Probe(std::int32_t id) {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = static_cast<std::size_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (m_slots[i].used && m_slots[i].id != id) i = (i + 1) & mask;
    return m_slots[i];
  }
  void Rehash(std::size_t cap) {
    std::vector<Slot> old(cap, Slot{0, {Target::String, 0}, false});
    old.swap(m_slots);
    for (const Slot& s : old)
      if (s.used) Probe(s.id) = s;
  }
  std::size_t m_denseLimit;
  std::vector<Target> m_dense;
  std::vector<Slot> m_slots;
  std::size_t m_count = 0;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : m_in(data), m_ids(data.size()) {}

  // Top-level records are taken as they come, except that a library must precede whatever names
  // it. Only the end marker finishes the loop normally; running out of bytes before it is a
  // Failure from U8. Bytes after the marker are not looked at.
  void Run(std::vector<BundleFileInfo::Data>& out) {
    ReadHeader();
    for (;;) {
      const std::uint8_t tag = m_in.U8();
      switch (tag) {
        case kBinaryLibrary:
          ReadLibrary();
          break;
        case kBinaryArray:
          ReadArray();
          break;
        case kClassWithMembersAndTypes:
        case kClassWithId:
          ReadRecord(tag);
          break;
        case kBinaryObjectString:
          ReadStringRecord();
          break;
        case kMessageEnd:
          Resolve(out);
          return;
        default:
          throw Failure{"unsupported record type"};
      }
    }
  }

  std::size_t Offset() const { return m_in.Offset(); }

 private:
  void ReadHeader() {
    if (m_in.U8() != kSerializedStreamHeader) throw Failure{"not a serialized stream"};
    m_rootId = m_in.I32();
    m_in.I32();  // header id
    const std::int32_t major = m_in.I32();
    const std::int32_t minor = m_in.I32();
    if (major != kMajorVersion || minor != kMinorVersion) throw Failure{"unsupported stream version"};
  }

  void ReadLibrary() {
    const std::int32_t id = m_in.I32();
    m_in.String();
    if (!m_libraries.insert(id).second) throw Failure{"repeated library id"};
  }

  // Strings and records share one id space, so a string that reuses a record's id is refused too.
  void Register(std::int32_t id, Target target) {
    if (!m_ids.Insert(id, target)) throw Failure{"repeated object id"};
  }

  // The fixed part comes in the order id, shape, rank, length, element type, type name, library.
  // Each element then adds one entry to m_elements, either a reference or an inline record, so the
  // output keeps the array's order whatever order the records themselves arrive in.
  void ReadArray() {
    if (m_haveArray) throw Failure{"more than one array"};
    m_haveArray = true;
    const std::int32_t id = m_in.I32();
    if (id != m_rootId) throw Failure{"the root is not the record array"};
    if (m_in.U8() != kArraySingle) throw Failure{"not a one-dimensional array"};
    if (m_in.I32() != 1) throw Failure{"not a one-dimensional array"};
    const std::int32_t length = m_in.Count();
    if (m_in.U8() != kTypeClass) throw Failure{"not an array of the record type"};
    if (m_in.String() != BundleFileInfoFormat::kDataTypeName) throw Failure{"not an array of the record type"};
    CheckLibrary(m_in.I32());
    // Each element takes at least a 5-byte reference, which bounds what a forged length reserves.
    const std::size_t expected = std::min(static_cast<std::size_t>(length), m_in.Remaining() / kMinElementBytes);
    m_elements.reserve(expected);
    m_records.reserve(expected);
    for (std::int32_t i = 0; i < length; ++i) {
      std::uint8_t tag = m_in.U8();
      while (tag == kBinaryLibrary) {
        ReadLibrary();
        tag = m_in.U8();
      }
      if (tag == kMemberReference) {
        m_elements.push_back({false, m_in.I32()});
      } else if (tag == kClassWithMembersAndTypes || tag == kClassWithId) {
        m_elements.push_back({true, static_cast<std::int32_t>(ReadRecord(tag))});
      } else if (tag == kObjectNull || tag == kObjectNullMultiple || tag == kObjectNullMultiple256) {
        throw Failure{"null record in the array"};
      } else {
        throw Failure{"unsupported array element"};
      }
    }
  }

  void CheckLibrary(std::int32_t id) {
    if (!m_libraries.contains(id)) throw Failure{"unknown library id"};
  }

  // The layout is type name, member count, all names, all type bytes, the extra data that some
  // types carry, then the library id. That is why the members are looped over three times; merging
  // the loops would misread the bytes.
  const ClassMeta& ReadMeta(std::int32_t id) {
    if (m_in.String() != BundleFileInfoFormat::kDataTypeName) throw Failure{"unexpected record type name"};
    const std::int32_t count = m_in.Count();
    ClassMeta meta;
    meta.members.resize(static_cast<std::size_t>(count));
    bool seen[4] = {};
    for (Member& m : meta.members) {
      const std::string_view name = m_in.String();
      m.role = name == kNameMember ? Role::Name : name == kSizeMember ? Role::Size : name == kMd5Member ? Role::Md5 : Role::Skip;
      if (m.role != Role::Skip) {
        if (seen[static_cast<int>(m.role)]) throw Failure{"repeated member"};
        seen[static_cast<int>(m.role)] = true;
      }
    }
    if (!seen[static_cast<int>(Role::Name)] || !seen[static_cast<int>(Role::Size)] || !seen[static_cast<int>(Role::Md5)])
      throw Failure{"missing member"};
    for (Member& m : meta.members) m.type = m_in.U8();
    for (Member& m : meta.members) {
      switch (m.type) {
        case kTypePrimitive:
        case kTypePrimitiveArray:
          m.primitive = m_in.U8();
          if (!IsPrimitive(m.primitive)) throw Failure{"bad primitive type"};
          break;
        case kTypeSystemClass:
          m_in.String();
          break;
        case kTypeClass:
          m_in.String();
          m_in.I32();
          break;
        case kTypeString:
        case kTypeObject:
        case kTypeObjectArray:
        case kTypeStringArray:
          break;
        default:
          throw Failure{"bad member type"};
      }
      // Settling the types here lets ReadRecord read the size as a plain Int32 and the other two
      // as string values without checking again.
      const bool isString = m.type == kTypeString;
      const bool isInt = m.type == kTypePrimitive && m.primitive == kPrimInt32;
      if (((m.role == Role::Name || m.role == Role::Md5) && !isString) || (m.role == Role::Size && !isInt))
        throw Failure{"unexpected member type"};
    }
    CheckLibrary(m_in.I32());
    // unordered_map keeps references to its elements valid through rehashing, so the returned
    // reference and m_lastMeta stay good as more metadata is added.
    auto [it, added] = m_metas.emplace(id, std::move(meta));
    if (!added) throw Failure{"repeated object id"};
    return it->second;
  }

  // A record of the Data type, with its metadata or by a reference to it; returns its index.
  std::uint32_t ReadRecord(std::uint8_t tag) {
    const std::int32_t id = m_in.I32();
    const ClassMeta* meta;
    if (tag == kClassWithMembersAndTypes) {
      meta = &ReadMeta(id);
    } else {
      const std::int32_t metaId = m_in.I32();
      // All records after the first that Write emits name the same metadata, so remembering the
      // last one saves a map lookup for each.
      if (!m_lastMeta || metaId != m_lastMetaId) {
        auto it = m_metas.find(metaId);
        if (it == m_metas.end()) throw Failure{"unknown metadata id"};
        m_lastMetaId = metaId;
        m_lastMeta = &it->second;
      }
      meta = m_lastMeta;
    }
    // The index is taken before the members are read, and the record is pushed after them. This
    // works because a member cannot hold a nested record, which would be pushed in between and
    // take the index.
    const auto index = static_cast<std::uint32_t>(m_records.size());
    Register(id, {Target::Record, index});
    Record r;
    for (const Member& m : meta->members) {
      // Primitive members have no tag byte of their own, so the metadata must tell them apart
      // before ReadMemberValue reads a tag.
      if (m.type == kTypePrimitive) {
        if (m.role == Role::Size) {
          r.size = m_in.I32();
        } else {
          m_in.SkipPrimitive(m.primitive);
        }
        continue;
      }
      // Read for skipped members as well: the bytes must be consumed, and a string among them may
      // be the target of a later reference.
      StringField f = ReadMemberValue();
      if (m.role == Role::Name) {
        r.name = f;
      } else if (m.role == Role::Md5) {
        r.md5 = f;
      }
    }
    m_records.push_back(r);
    return index;
  }

  // Members other than primitives: a string, a reference or null; nested objects are not expected.
  StringField ReadMemberValue() {
    std::uint8_t tag = m_in.U8();
    while (tag == kBinaryLibrary) {
      ReadLibrary();
      tag = m_in.U8();
    }
    StringField f;
    if (tag == kBinaryObjectString) {
      f.text = ReadStringRecord();
      f.kind = StringField::Text;
    } else if (tag == kMemberReference) {
      f.ref = m_in.I32();
      f.kind = StringField::Ref;
    } else if (tag != kObjectNull) {
      throw Failure{"unsupported member value"};
    }
    return f;
  }

  // Keeps the text under its id as well as returning it, because a string can be written once and
  // then referred to by that id from other members.
  std::string_view ReadStringRecord() {
    const std::int32_t id = m_in.I32();
    const std::string_view text = m_in.String();
    Register(id, {Target::String, static_cast<std::uint32_t>(m_strings.size())});
    m_strings.push_back(text);
    return text;
  }

  std::string_view ResolveString(const StringField& f, bool& isNull) const {
    isNull = false;
    if (f.kind == StringField::Text) return f.text;
    if (f.kind == StringField::Null) {
      isNull = true;
      return {};
    }
    const Target* t = m_ids.Find(f.ref);
    if (!t || t->kind != Target::String) throw Failure{"bad string reference"};
    return m_strings[t->index];
  }

  // Runs at the end marker, when the ids of all objects are known. Two elements that refer to the
  // same record yield two equal entries here; FromRecords then refuses the repeated name.
  void Resolve(std::vector<BundleFileInfo::Data>& out) {
    if (!m_haveArray) throw Failure{"no record array"};
    out.reserve(m_elements.size());
    for (const Element& e : m_elements) {
      std::uint32_t index;
      if (e.isInline) {
        index = static_cast<std::uint32_t>(e.value);
      } else {
        const Target* t = m_ids.Find(e.value);
        if (!t || t->kind != Target::Record) throw Failure{"bad record reference"};
        index = t->index;
      }
      const Record& r = m_records[index];
      bool nameNull = false;
      bool md5Null = false;
      const std::string_view name = ResolveString(r.name, nameNull);
      if (nameNull) throw Failure{"record without bundle name"};
      // A missing hash reads as no hash.
      const std::string_view md5 = ResolveString(r.md5, md5Null);
      out.push_back({std::string(name), r.size, std::string(md5)});
    }
  }

  struct Element {
    bool isInline;
    std::int32_t value;  // record index when inline, else the referenced id
  };

  Cursor m_in;
  std::int32_t m_rootId = 0;
  bool m_haveArray = false;
  std::unordered_set<std::int32_t> m_libraries;
  std::unordered_map<std::int32_t, ClassMeta> m_metas;
  std::int32_t m_lastMetaId = 0;
  const ClassMeta* m_lastMeta = nullptr;
  IdTable m_ids;
  std::vector<std::string_view> m_strings;
  std::vector<Record> m_records;
  std::vector<Element> m_elements;
};

class Writer {
 public:
  explicit Writer(std::size_t reserve) { m_out.reserve(reserve); }

  void U8(std::uint8_t v) { m_out.push_back(v); }
  void I32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                               static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
    m_out.insert(m_out.end(), b, b + 4);
  }
  void String(std::string_view s) {
    auto n = static_cast<std::uint32_t>(s.size());
    // Seven bits at a time, lowest first, with the high bit set while more follow: 300 becomes AC
    // 02, which Cursor::String reads back.
    while (n >= 0x80) {
      U8(static_cast<std::uint8_t>(n | 0x80));
      n >>= 7;
    }
    U8(static_cast<std::uint8_t>(n));
    m_out.insert(m_out.end(), s.begin(), s.end());
  }
  std::vector<std::uint8_t> Take() { return std::move(m_out); }

 private:
  std::vector<std::uint8_t> m_out;
};

}  // namespace

// Both failure paths clear out, as Resolve may have added entries before it met a bad reference.
// The Reader is built outside the try block so that the handler can still ask for its offset. For
// a failure found by Resolve, that offset is just past the end marker.
bool BundleFileInfoFormat::Read(std::span<const std::uint8_t> data, std::vector<BundleFileInfo::Data>& out,
                                std::string& error) {
  out.clear();
  Reader reader(data);
  try {
    reader.Run(out);
  } catch (const Failure& f) {
    out.clear();
    error = std::string(f.what) + " at byte " + std::to_string(reader.Offset());
    return false;
  } catch (const std::bad_alloc&) {
    out.clear();
    error = "out of memory";
    return false;
  }
  error.clear();
  return true;
}

// Ids as a binary formatter hands them out: the array, its library, the records in array order,
// then each record's two strings as the records are written.
std::vector<std::uint8_t> BundleFileInfoFormat::Write(std::span<const BundleFileInfo::Data> records,
                                                      std::string_view libraryName) {
  // An estimate that saves regrowth. A record after the first takes 28 fixed bytes: a 5-byte
  // reference, a 9-byte class record, two 5-byte string headers and a 4-byte size. The length
  // prefixes and the text come on top.
  std::size_t reserve = 128 + libraryName.size();
  for (const auto& r : records) reserve += 40 + r.bundleName.size() + r.md5.size();
  Writer w(reserve);
  w.U8(kSerializedStreamHeader);
  w.I32(kRootId);
  w.I32(kHeaderId);
  w.I32(kMajorVersion);
  w.I32(kMinorVersion);

  w.U8(kBinaryLibrary);
  w.I32(kLibraryId);
  w.String(libraryName);

  const auto count = static_cast<std::int32_t>(records.size());
  w.U8(kBinaryArray);
  w.I32(kRootId);
  w.U8(kArraySingle);
  w.I32(1);
  w.I32(count);
  w.U8(kTypeClass);
  w.String(kDataTypeName);
  w.I32(kLibraryId);
  for (std::int32_t i = 0; i < count; ++i) {
    w.U8(kMemberReference);
    w.I32(kFirstRecordId + i);
  }

  // For two records the ids are array 1, library 2, records 3 and 4, then strings 5 and 6 for the
  // first record and 7 and 8 for the second.
  std::int32_t nextStringId = kFirstRecordId + count;
  for (std::int32_t i = 0; i < count; ++i) {
    const auto& r = records[static_cast<std::size_t>(i)];
    // Only the first record carries the member names and types; the others give its id as their
    // metadata, which ReadRecord looks up.
    if (i == 0) {
      w.U8(kClassWithMembersAndTypes);
      w.I32(kFirstRecordId);
      w.String(kDataTypeName);
      w.I32(3);
      w.String(kNameMember);
      w.String(kSizeMember);
      w.String(kMd5Member);
      // All three type bytes come first, then the extra byte of the one primitive member, as
      // ReadMeta expects.
      w.U8(kTypeString);
      w.U8(kTypePrimitive);
      w.U8(kTypeString);
      w.U8(kPrimInt32);
      w.I32(kLibraryId);
    } else {
      w.U8(kClassWithId);
      w.I32(kFirstRecordId + i);
      w.I32(kFirstRecordId);
    }
    w.U8(kBinaryObjectString);
    w.I32(nextStringId++);
    w.String(r.bundleName);
    // The size goes in without a tag, between the two tagged strings; the values must follow the
    // order of the member names above.
    w.I32(r.size);
    w.U8(kBinaryObjectString);
    w.I32(nextStringId++);
    w.String(r.md5);
  }
  w.U8(kMessageEnd);
  return w.Take();
}

}  // namespace Kestra
