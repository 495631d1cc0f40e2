/*
 * Pins the text rules that decide which bundle names and hashes may become cache paths, and which
 * files count as versions of a bundle. The functions work on strings alone, so no folder is
 * touched.
 */
#include "assets/BundlePath.h"

#include <gtest/gtest.h>

namespace {

using Kestra::BundlePath;

TEST(BundlePath, NamesThatStayInsideTheFolder) {
  for (const char* ok : {"ui", "ui/common", "scenes/boot.hd", "a-b_c", "AssetBundle", "file_info.txt"})
    EXPECT_TRUE(BundlePath::IsSafeName(ok)) << ok;
  // Forms such as "./a", "a//b" and "a/" stay inside the folder but are refused too.
  for (const char* bad : {"", "/etc/passwd", "../x", "a/../../x", "a/..", "./a", "a//b", "a/", "C:x", "c:\\x",
                          "a\\b", "..", "a\nb"})
    EXPECT_FALSE(BundlePath::IsSafeName(bad)) << bad;
}

TEST(BundlePath, HashesAreOneFileNamePart) {
  EXPECT_TRUE(BundlePath::IsSafeHash("0123456789abcdef0123456789abcdef"));
  // A hash need not be hexadecimal.
  EXPECT_TRUE(BundlePath::IsSafeHash("v2"));
  for (const char* bad : {"", "..", "a/b", "/x", "a\\b", "c:", "."}) EXPECT_FALSE(BundlePath::IsSafeHash(bad)) << bad;
}

TEST(BundlePath, VersionsOfABundleOnly) {
  EXPECT_TRUE(BundlePath::IsVersionOf("ui-0123abcdef", "ui"));
  EXPECT_TRUE(BundlePath::IsVersionOf("ui-ABCDEF", "ui"));
  EXPECT_FALSE(BundlePath::IsVersionOf("ui", "ui"));
  EXPECT_FALSE(BundlePath::IsVersionOf("ui-", "ui"));
  // The tail after "ui-" is "common-0123abcdef", which is no hash, so the file belongs to another
  // bundle.
  EXPECT_FALSE(BundlePath::IsVersionOf("ui-common-0123abcdef", "ui"));
  EXPECT_FALSE(BundlePath::IsVersionOf("ui-common", "ui"));
  // A temporary file does not count as a version.
  EXPECT_FALSE(BundlePath::IsVersionOf("ui-0123abcdef.temp", "ui"));
  EXPECT_FALSE(BundlePath::IsVersionOf("uix-0123", "ui"));
  EXPECT_EQ(BundlePath::FileName("a/b/c"), "c");
  EXPECT_EQ(BundlePath::Folder("a/b/c"), "a/b");
  EXPECT_EQ(BundlePath::Folder("c"), "");
}

}  // namespace
