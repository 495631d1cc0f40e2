/*
 * Tests the reader and writer of the serialized bundle list against fixture files and against
 * streams assembled byte by byte. Fixtures pair a binary file with a tab-separated listing of the
 * records it should yield, and `Stream` builds the unusual or broken layouts by chaining small
 * append calls. Object ids tie a stream together: the array refers to records, and records refer
 * to strings and to metadata given earlier. Failed reads must leave the output empty and set an
 * error message.
 */
#include "assets/BundleFileInfoFormat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Kestra::BundleFileInfoFormat;
using Data = Kestra::BundleFileInfo::Data;
using Bytes = std::vector<std::uint8_t>;

// The library name is part of the written bytes, so the byte-for-byte comparison needs exactly
// this text.
const char* kFixtureLibrary = "gen, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// A missing file is reported without stopping the test, and the result is then empty.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Each line holds name, size and hash separated by tabs. An empty last field leaves the hash
// empty, and a size that isn't a number makes stoi throw.
std::vector<Data> ReadExpect(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::vector<Data> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    Data d;
    std::string size;
    std::getline(fields, d.bundleName, '\t');
    std::getline(fields, size, '\t');
    std::getline(fields, d.md5, '\t');
    d.size = std::stoi(size);
    out.push_back(d);
  }
  return out;
}

std::string Fixture(const std::string& name) { return std::string(KESTRA_TEST_DATA) + "/file-info/" + name; }

// Hand-made streams for the cases a formatter writes rarely or never.
class Stream {
 public:
  Stream& U8(std::uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Stream& I32(std::int32_t v) {
    // Lowest byte first, so 1 becomes 01 00 00 00. The cast to unsigned makes -1 shift out as four
    // ff bytes.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return *this;
  }
  Stream& Str(const std::string& s) {
    // The length takes a single byte, which this encoding allows up to 127 bytes of text. Longer
    // strings are covered through the real writer in RoundTrips.
    U8(static_cast<std::uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // Declares library id 2, the id that Array and Meta name at their end.
  Stream& Header() { return U8(0).I32(1).I32(-1).I32(1).I32(0).U8(12).I32(2).Str("lib"); }
  // The array takes object id 1 and writes no elements; the caller must append as many as `length`
  // says.
  Stream& Array(std::int32_t length) { return U8(7).I32(1).U8(0).I32(1).I32(length).U8(4).Str(kType).I32(2); }
  // Class metadata with the members in the given order; "size" is Int32, the rest strings,
  // "extra" an Int64.
  Stream& Meta(std::int32_t id, const std::vector<std::string>& members) {
    // Member values are left to the caller, in the same order as the names. For bundleName, size,
    // md5 the kind bytes are 1, 0, 1, followed by one type byte, 8, for size alone.
    U8(5).I32(id).Str(kType).I32(static_cast<std::int32_t>(members.size()));
    for (const auto& m : members) Str(m);
    for (const auto& m : members) U8(m == "size" || m == "extra" ? 0 : 1);
    for (const auto& m : members)
      if (m == "size" || m == "extra") U8(m == "size" ? 8 : 9);
    return I32(2);
  }
  Stream& Text(std::int32_t id, const std::string& s) { return U8(6).I32(id).Str(s); }
  Stream& Ref(std::int32_t id) { return U8(9).I32(id); }
  Stream& Null() { return U8(10); }
  Stream& End() { return U8(11); }

  static constexpr const char* kType = "Kestra.BundleFileInfo+Data";
  Bytes b;
};

bool Read(const Bytes& bytes, std::vector<Data>& out, std::string& error) {
  return BundleFileInfoFormat::Read(bytes, out, error);
}

TEST(BundleFileInfoFormat, ReadsClassAndValueTypeFixtures) {
  for (const char* name : {"class-records", "struct-records"}) {
    std::vector<Data> got;
    std::string error;
    ASSERT_TRUE(Read(ReadFile(Fixture(std::string(name) + ".bin")), got, error)) << name << ": " << error;
    EXPECT_EQ(got, ReadExpect(Fixture(std::string(name) + ".expect"))) << name;
    EXPECT_EQ(error, "");
  }
}

TEST(BundleFileInfoFormat, WriterMatchesTheFormatterByteForByte) {
  const Bytes fixture = ReadFile(Fixture("class-records.bin"));
  const auto records = ReadExpect(Fixture("class-records.expect"));
  EXPECT_EQ(BundleFileInfoFormat::Write(records, kFixtureLibrary), fixture);
}

TEST(BundleFileInfoFormat, RoundTrips) {
  // The lengths 130, 200 and 20000 need a length prefix of two or three bytes, and the non-ASCII
  // name has 5 characters but 13 bytes in UTF-8, so counting characters would break it.
  const std::vector<std::vector<Data>> cases = {
      {},
      {{"a", 0, ""}},
      {{"", -1, "x"}, {"b", INT32_MIN, std::string(200, 'h')}, {"c", INT32_MAX, "0cc175b9c0f1b6a831c399e269772661"}},
      {{"界面/图标", 1234, std::string(20000, 'z')}, {std::string(130, 'n'), 5, "same"}, {"d", 6, "same"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Stale contents show that a successful read replaces the output and clears the error.
    std::vector<Data> got{{"stale", 1, "x"}};
    std::string error = "stale";
    ASSERT_TRUE(Read(BundleFileInfoFormat::Write(cases[i]), got, error)) << i << ": " << error;
    EXPECT_EQ(got, cases[i]) << i;
    EXPECT_EQ(error, "");
  }
}

TEST(BundleFileInfoFormat, ReadsSharedStringsExtraMembersAndAnyMemberOrder) {
  // Record 4 shares record 3's hash by reference; the third element is an inline record written
  // before the records it precedes; the metadata adds an Int64 and a string member, in its own order.
  Stream s;
  s.Header().Array(3).Ref(3).Ref(4);
  // The two zero I32 values together fill the eight bytes of the Int64 member "extra"; skipping
  // just four would shift the fields after it.
  s.Meta(-9, {"md5", "extra", "note", "size", "bundleName"}).Text(20, "h1").I32(0).I32(0).Null().I32(7).Text(21, "inline");
  s.Meta(3, {"md5", "extra", "note", "size", "bundleName"}).Text(10, "h1").I32(1).I32(0).Text(11, "n").I32(10).Text(12, "a");
  // Record 4 carries no metadata of its own: it names record 3 as the source of its layout, and
  // its hash points at string 10, "h1".
  s.U8(1).I32(4).I32(3).Ref(10).I32(0).I32(0).Null().I32(20).Text(13, "b");
  s.End();
  std::vector<Data> got;
  std::string error;
  ASSERT_TRUE(Read(s.b, got, error)) << error;
  // Results follow the array's order, not the stream's: "inline" is written first but is element
  // three.
  const std::vector<Data> want = {{"a", 10, "h1"}, {"b", 20, "h1"}, {"inline", 7, "h1"}};
  EXPECT_EQ(got, want);

  // A null hash reads as no hash.
  Stream n;
  n.Header().Array(1).Ref(3).Meta(3, {"bundleName", "size", "md5"}).Text(4, "a").I32(1).Null().End();
  ASSERT_TRUE(Read(n.b, got, error)) << error;
  EXPECT_EQ(got, (std::vector<Data>{{"a", 1, ""}}));
}

// Cuts at each length from 0 to one byte short, so even losing just the end marker must fail, with
// no partial records handed back.
TEST(BundleFileInfoFormat, EveryTruncationFails) {
  for (const char* name : {"class-records.bin", "struct-records.bin"}) {
    const Bytes whole = ReadFile(Fixture(name));
    for (std::size_t n = 0; n < whole.size(); ++n) {
      std::vector<Data> got;
      std::string error;
      EXPECT_FALSE(Read(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)), got, error)) << name << " " << n;
      EXPECT_TRUE(got.empty());
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(BundleFileInfoFormat, RejectsMalformedStreams) {
  // Leaves the end marker off so that cases can append a faulty record first, or omit the marker
  // altogether.
  auto good = [] {
    Stream s;
    s.Header().Array(1).Ref(3).Meta(3, {"bundleName", "size", "md5"}).Text(4, "a").I32(1).Text(5, "h");
    return s;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;
  };
  std::vector<Case> cases;
  {
    Stream s = good();
    s.End();
    Bytes b = s.b;
    // Offset 13 follows the leading byte and three four-byte integers (1 + 3 * 4), which makes it
    // the low byte of the fourth integer.
    b[13] = 2;  // minor version
    cases.push_back({"version", b, "unsupported stream version"});
  }
  {
    Stream s;
    // The expected message is about the count, so the length itself must be refused rather than
    // the elements running out.
    s.Header().U8(7).I32(1).U8(0).I32(1).I32(0x7fffffff).U8(4).Str(Stream::kType).I32(2).End();
    cases.push_back({"forged length", s.b, "bad count"});
  }
  {
    Stream s;
    s.Header().U8(7).I32(1).U8(0).I32(1).I32(1).U8(4).Str("Other.Type").I32(2).Ref(3).End();
    cases.push_back({"element type", s.b, "not an array of the record type"});
  }
  {
    Stream s;
    s.Header().U8(7).I32(1).U8(0).I32(1).I32(0).U8(4).Str(Stream::kType).I32(9).End();
    cases.push_back({"library", s.b, "unknown library id"});
  }
  {
    Stream s;
    s.Header().Array(1).Null().End();
    cases.push_back({"null element", s.b, "null record in the array"});
  }
  {
    Stream s;
    s.Header().Array(1).Ref(8).Meta(3, {"bundleName", "size", "md5"}).Text(4, "a").I32(1).Text(5, "h").End();
    cases.push_back({"dangling record reference", s.b, "bad record reference"});
  }
  {
    Stream s;
    // Id 4 does exist here, but it is the bundle name, so finding the id is not enough; the object
    // must also be a record.
    s.Header().Array(1).Ref(4).Meta(3, {"bundleName", "size", "md5"}).Text(4, "a").I32(1).Text(5, "h").End();
    cases.push_back({"reference to a string", s.b, "bad record reference"});
  }
  {
    Stream s;
    s.Header().Array(1).Ref(3).Meta(3, {"bundleName", "size", "md5"}).Ref(3).I32(1).Text(5, "h").End();
    cases.push_back({"name refers to a record", s.b, "bad string reference"});
  }
  {
    Stream s;
    s.Header().Array(1).Ref(3).Meta(3, {"bundleName", "size", "md5"}).Text(3, "a").I32(1).Text(5, "h").End();
    cases.push_back({"repeated id", s.b, "repeated object id"});
  }
  {
    Stream s;
    // A null is accepted for the hash but not for the name.
    s.Header().Array(1).Ref(3).Meta(3, {"bundleName", "size", "md5"}).Null().I32(1).Text(5, "h").End();
    cases.push_back({"null name", s.b, "record without bundle name"});
  }
  {
    Stream s;
    s.Header().Array(1).Ref(3).Meta(3, {"bundleName", "md5"}).Text(4, "a").Text(5, "h").End();
    cases.push_back({"missing member", s.b, "missing member"});
  }
  {
    Stream s;
    // Spelled out by hand because Meta gives "size" an integer type whatever the caller passes.
    s.Header().Array(1).Ref(3).U8(5).I32(3).Str(Stream::kType).I32(3).Str("bundleName").Str("size").Str("md5");
    s.U8(1).U8(1).U8(1).I32(2).Text(4, "a").Text(6, "1").Text(5, "h").End();
    cases.push_back({"size as string", s.b, "unexpected member type"});
  }
  {
    Stream s;
    s.Header().Array(1).Ref(3).U8(1).I32(3).I32(7).End();
    cases.push_back({"unknown metadata", s.b, "unknown metadata id"});
  }
  {
    Stream s = good();
    s.U8(16).End();
    cases.push_back({"unsupported record", s.b, "unsupported record type"});
  }
  {
    Stream s = good();
    // This array also repeats id 1, so the check for a second array has to win over the one for
    // repeated ids.
    s.Array(0).End();
    cases.push_back({"second array", s.b, "more than one array"});
  }
  {
    Stream s;
    s.Header().End();
    cases.push_back({"no array", s.b, "no record array"});
  }
  {
    Stream s;
    s.Header().U8(6).I32(4);
    // Each 0xff says that another length byte follows, so after five bytes, the most a 32-bit
    // length can use, the length still has no end.
    for (int i = 0; i < 5; ++i) s.U8(0xff);
    s.End();
    cases.push_back({"string length overflow", s.b, "bad string length"});
  }
  cases.push_back({"missing end", good().b, "unexpected end of data"});
  cases.push_back({"empty", {}, "unexpected end of data"});
  // Three bytes are too few for a header, yet the wrong first byte must be reported ahead of the
  // shortage.
  cases.push_back({"text", Bytes{'a', 'b', 'c'}, "not a serialized stream"});

  for (const Case& c : cases) {
    std::vector<Data> got;
    std::string error;
    EXPECT_FALSE(Read(c.bytes, got, error)) << c.name;
    EXPECT_TRUE(got.empty()) << c.name;
    // Matches the start of the message, so the reader may add details after it.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
  }
  // The good stream itself reads.
  Stream s = good();
  s.End();
  std::vector<Data> got;
  std::string error;
  EXPECT_TRUE(Read(s.b, got, error)) << error;
}

}  // namespace
