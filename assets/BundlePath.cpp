#include "assets/BundlePath.h"

namespace Kestra {
namespace {

bool SafePart(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  for (const char c : part) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '\\' || c == ':' || c == '/') return false;
  }
  return true;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

bool BundlePath::IsSafeName(std::string_view bundleName) {
  if (bundleName.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = bundleName.find('/', start);
    if (!SafePart(bundleName.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start)))
      return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool BundlePath::IsSafeHash(std::string_view hash) { return SafePart(hash); }

bool BundlePath::IsVersionOf(std::string_view fileName, std::string_view bundleFileName) {
  if (fileName.size() <= bundleFileName.size() + 1 || fileName.substr(0, bundleFileName.size()) != bundleFileName ||
      fileName[bundleFileName.size()] != '-')
    return false;
  for (const char c : fileName.substr(bundleFileName.size() + 1))
    if (!IsHexDigit(c)) return false;
  return true;
}

std::string_view BundlePath::FileName(std::string_view bundleName) {
  const std::size_t slash = bundleName.rfind('/');
  return slash == std::string_view::npos ? bundleName : bundleName.substr(slash + 1);
}

std::string_view BundlePath::Folder(std::string_view bundleName) {
  const std::size_t slash = bundleName.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : bundleName.substr(0, slash);
}

}  // namespace Kestra
