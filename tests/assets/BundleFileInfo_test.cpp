/*
 * Checks how a bundle's size and md5 are looked up by name, and the value types and version stamp
 * used with them. Records reach BundleFileInfo as a list or as encoded bytes, and by both ways a
 * repeated name gives a null result and an error text. The stamp test then passes such info to
 * CalculateVersion, which folds the hashes of the named bundles into a short text. The tests need
 * no engine or server and share no state.
 */
#include "assets/BundleFileInfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "assets/AssetBundleInfo.h"
#include "assets/AssetBundleManifestExtension.h"
#include "assets/AssetID.h"
#include "assets/BundleFileInfoFormat.h"

namespace {

using Kestra::AssetBundleManifestExtension;
using Kestra::AssetID;
using Kestra::BundleFileInfo;
using Kestra::BundleFileInfoFormat;

// A file that cannot be opened reads as an empty vector, which FromBytes refuses, so a missing
// fixture shows up as a failed ASSERT in the caller.
std::vector<std::uint8_t> ReadFixture(const char* name) {
  std::ifstream in(std::string(KESTRA_TEST_DATA) + "/file-info/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(BundleFileInfo, AnswersFromTheFileAndDefaultsForUnknownBundles) {
  // The old text proves that a successful call clears the caller's string.
  std::string error = "stale";
  auto info = BundleFileInfo::FromBytes(ReadFixture("struct-records.bin"), &error);
  ASSERT_TRUE(info) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(info->GetSize("ui-common"), 56789);
  EXPECT_EQ(info->GetMd5("scenes/main"), "4a8a08f09d37b73795649038408b5f33");
  EXPECT_EQ(info->GetSize("missing"), 0);
  EXPECT_EQ(info->GetMd5("missing"), "");
  EXPECT_EQ(info->GetMd5("UI"), "");  // names compare exactly
}

// Enough records that names share slots of the lookup table and runs of them wrap around its end.
TEST(BundleFileInfo, EveryRecordOfALargeFileIsFoundByItsName) {
  std::vector<BundleFileInfo::Data> records;
  // Sizes start at 1, because 0 is the answer for an unknown name and a lost record could
  // otherwise pass. Record b0 has size 1 and b4999 has size 5000.
  for (int i = 0; i < 5000; ++i) records.push_back({"b" + std::to_string(i), i + 1, "h" + std::to_string(i)});
  // An empty name is an ordinary key here and must be found like the others.
  records.push_back({"", 7, "empty"});
  auto info = BundleFileInfo::FromRecords(records);
  ASSERT_TRUE(info);
  for (const auto& r : records) {
    ASSERT_EQ(info->GetSize(r.bundleName), r.size) << r.bundleName;
    ASSERT_EQ(info->GetMd5(r.bundleName), r.md5) << r.bundleName;
  }
  // Near misses: one past the last index, another sign, another case and a trailing space.
  for (const char* miss : {"b5000", "b-1", "B1", "b1 "}) EXPECT_EQ(info->GetSize(miss), 0) << miss;
  records.push_back({"b4999", 1, "again"});
  EXPECT_FALSE(BundleFileInfo::FromRecords(records)) << "a repeat found after thousands of others";
}

TEST(BundleFileInfo, RepeatedNamesAndUndecodableBytesFail) {
  // The two records named "a" are not neighbours, so comparing adjacent records would not find the
  // repeat.
  const std::vector<BundleFileInfo::Data> repeated = {{"a", 1, "x"}, {"b", 2, "y"}, {"a", 3, "z"}};
  std::string error;
  EXPECT_FALSE(BundleFileInfo::FromRecords(repeated, &error));
  EXPECT_EQ(error, "BundleFileInfo error!repeated bundle name=a");
  EXPECT_FALSE(BundleFileInfo::FromBytes(BundleFileInfoFormat::Write(repeated), &error));
  EXPECT_EQ(error, "BundleFileInfo error!repeated bundle name=a");

  const std::vector<std::uint8_t> junk = {0, 1, 2, 3};
  EXPECT_FALSE(BundleFileInfo::FromBytes(junk, &error));
  // rfind with position 0 is a starts-with test; the rest of the text is left open.
  EXPECT_EQ(error.rfind("BundleFileInfo error!", 0), 0u) << error;
  // The error pointer is optional, also when the call fails.
  EXPECT_FALSE(BundleFileInfo::FromBytes({}, nullptr));

  auto ok = BundleFileInfo::FromRecords({{"a", 1, "x"}, {"b", 2, "y"}}, &error);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->GetSize("b"), 2);
}

TEST(AssetID, EmptinessTextAndEquality) {
  struct Case {
    AssetID id;
    bool empty;
    const char* text;
  };
  // An id counts as empty as soon as either part is missing, yet its text still shows the part
  // that is there.
  for (const Case& c : {Case{AssetID::Empty, true, ": "}, Case{AssetID("ui/icon.png", ""), true, "ui/icon.png: "},
                        Case{AssetID("", "Icon"), true, ": Icon"}, Case{AssetID("ui/icon.png", "Icon"), false, "ui/icon.png: Icon"}}) {
    EXPECT_EQ(c.id.IsEmpty(), c.empty) << c.text;
    EXPECT_EQ(c.id.ToString(), c.text);
  }
  EXPECT_TRUE(AssetID("a", "b").Equals(AssetID("a", "b")));
  EXPECT_FALSE(AssetID("a", "b").Equals(AssetID("a", "B")));
  // Both pairs join to "ab", so equality and hash must keep the boundary between bundle and asset
  // name.
  EXPECT_FALSE(AssetID("ab", "").Equals(AssetID("a", "b")));
  EXPECT_NE(std::hash<AssetID>{}(AssetID("ab", "")), std::hash<AssetID>{}(AssetID("a", "b")));
  EXPECT_EQ(AssetID("a", "b").BundleName(), "a");
  EXPECT_EQ(AssetID("a", "b").AssetName(), "b");
}

TEST(AssetBundleInfo, CachedWhenNothingIsMissingOrLoading) {
  Kestra::AssetBundleInfo info;
  EXPECT_TRUE(info.IsCached());
  // Bundles already cached do not affect the answer; one entry in either of the other two lists
  // makes it false.
  info.CachedBundles = {"a"};
  EXPECT_TRUE(info.IsCached());
  info.DownloadingBundles = {"b"};
  EXPECT_FALSE(info.IsCached());
  info.DownloadingBundles.clear();
  info.UnCachedBundles = {"c"};
  EXPECT_FALSE(info.IsCached());
}

TEST(AssetBundleManifestExtension, VersionStamp) {
  auto info = BundleFileInfo::FromRecords({{"a", 1, "0cc175b9c0f1b6a831c399e269772661"}, {"b", 2, "92eb5ffee6ae2fec3ad71c777531578f"}});
  ASSERT_TRUE(info);
  // With no bundles to fold in, the stamp is the same fixed text whether or not there is file
  // info.
  EXPECT_EQ(AssetBundleManifestExtension::CalculateVersion({}, {}, info.get()), "018D");
  EXPECT_EQ(AssetBundleManifestExtension::CalculateVersion({}, {}, nullptr), "018D");

  const std::string ab = AssetBundleManifestExtension::CalculateVersion({"a", "b"}, {}, info.get());
  // Stamps saved on devices must stay comparable: the hash and the fold are pinned.
  EXPECT_EQ(AssetBundleManifestExtension::StringHash(""), static_cast<std::int32_t>(2166136261u));
  EXPECT_EQ(AssetBundleManifestExtension::StringHash("a"), static_cast<std::int32_t>(0xe40c292cu));
  EXPECT_EQ(ab, "270E9A6D");
  // The fold depends on order, so callers must list bundles in a stable order to get equal stamps.
  EXPECT_NE(AssetBundleManifestExtension::CalculateVersion({"b", "a"}, {}, info.get()), ab);
  EXPECT_NE(AssetBundleManifestExtension::CalculateVersion({"a"}, {"b"}, info.get()), "");
  // The second list continues the first: {a} then {b} folds exactly like {a, b}.
  EXPECT_EQ(AssetBundleManifestExtension::CalculateVersion({"a"}, {"b"}, info.get()), ab);
  // A bundle without a record counts as the empty hash, with or without file info.
  EXPECT_EQ(AssetBundleManifestExtension::CalculateVersion({"x"}, {}, info.get()),
            AssetBundleManifestExtension::CalculateVersion({"y"}, {}, nullptr));
  // A bundle without a record still changes the stamp, though its name does not enter it: x and y
  // above give the same text.
  EXPECT_NE(AssetBundleManifestExtension::CalculateVersion({"x"}, {}, info.get()), "018D");
}

}  // namespace
