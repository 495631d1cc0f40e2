#pragma once
// Bundle names and hashes come from the manifest, the file info and the scripts, and become file names in
// the cache folder and the package. These checks keep every such file inside its folder.
#include <string>
#include <string_view>

namespace Kestra {

class BundlePath {
 public:
  // A relative path of non-empty parts separated by "/": no leading "/", no "." or ".." part, no "\\",
  // no ":" (drive letters) and no control characters.
  static bool IsSafeName(std::string_view bundleName);
  // A non-empty single file-name part under the same rules; it is appended to a name after "-".
  static bool IsSafeHash(std::string_view hash);
  // True when fileName is bundleFileName, "-" and a version hash (hexadecimal digits only), so the versions
  // of "ui" never include "ui-common-<hash>" or "ui-common".
  static bool IsVersionOf(std::string_view fileName, std::string_view bundleFileName);
  // The last part of a bundle name (the file name inside its folder).
  static std::string_view FileName(std::string_view bundleName);
  // The folder part of a bundle name, "" for none.
  static std::string_view Folder(std::string_view bundleName);
};

}  // namespace Kestra
