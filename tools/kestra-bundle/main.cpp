// kestra-bundle: builds asset bundles from a content folder as a build file describes them.
//   kestra-bundle BUILD.json --out DIR [--content DIR] [--package DIR] [--server DIR]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/BundleFileInfoFormat.h"
#include "engine/assets/BundleBuilder.h"

namespace {

std::vector<uint8_t> EncodeFileInfo(const std::vector<engine::BuiltBundle>& bundles) {
  std::vector<Kestra::BundleFileInfo::Data> records;
  for (auto& b : bundles) records.push_back({b.name, static_cast<int32_t>(b.size), b.md5});
  return Kestra::BundleFileInfoFormat::Write(records);
}

int Usage() {
  std::fprintf(stderr, "usage: kestra-bundle BUILD.json --out DIR [--content DIR] [--package DIR] [--server DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  engine::BundleBuildOptions opt;
  opt.fileInfo = EncodeFileInfo;
  opt.checkObjects = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    bool ok = true;
    if (a == "--out")
      ok = value(opt.outputDir);
    else if (a == "--content")
      ok = value(opt.contentRoot);
    else if (a == "--package")
      ok = value(opt.packageDir);
    else if (a == "--server")
      ok = value(opt.serverDir);
    else if (!a.empty() && a[0] != '-' && opt.buildFile.empty())
      opt.buildFile = a;
    else
      ok = false;
    if (!ok) return Usage();
  }
  if (opt.buildFile.empty() || opt.outputDir.empty()) return Usage();
  engine::BundleBuildResult r = engine::BuildBundles(opt);
  for (auto& e : r.contentErrors) std::fprintf(stderr, "%s\n", e.c_str());
  for (auto& e : r.errors) std::fprintf(stderr, "kestra-bundle: %s\n", e.c_str());
  if (!r.ok) return 1;
  for (auto& b : r.bundles)
    std::printf("%s\t%llu bytes\tcrc %u\tmd5 %s\n", b.name.c_str(), static_cast<unsigned long long>(b.size), b.crc,
                b.md5.c_str());
  std::printf("%s\t%llu bytes (manifest)\n", r.manifest.name.c_str(), static_cast<unsigned long long>(r.manifest.size));
  return 0;
}
