// kestra-bundle: builds asset bundles from a content folder as a build file describes them.
//   kestra-bundle BUILD.json --out DIR [--content DIR] [--package DIR] [--server DIR]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ContentBuild.h"

namespace {

constexpr const char* kUsage = "usage: kestra-bundle BUILD.json --out DIR [--content DIR] [--package DIR] [--server DIR]\n";

// Returns the exit code for bad arguments, so that main can end with it directly.
int Usage() {
  std::fprintf(stderr, "%s", kUsage);
  return 2;
}

// Help that was asked for goes to stdout and counts as success, unlike Usage.
int Help() {
  std::printf(
      "%s\n"
      "Builds the asset bundles, the manifest bundle \"AssetBundle\" and \"file_info.txt\" that the build file\n"
      "BUILD.json describes (docs/bundle-format.md). Nothing is written when the build has an error.\n"
      "\n"
      "  BUILD.json     the build file (required)\n"
      "  --out DIR      the folder for the bundles, the manifest bundle and file_info.txt (required)\n"
      "  --content DIR  where the build file's paths start (default: the build file's folder)\n"
      "  --package DIR  also lays out the application package there (default: none)\n"
      "  --server DIR   also lays out the folder for a bundle server there (default: none)\n"
      "  --help         prints this and exits\n"
      "\n"
      "On success it prints a line for each bundle (name, size, CRC-32, md5) and one for the manifest bundle,\n"
      "and exits 0. Build errors are printed to stderr with exit code 1; bad arguments give exit code 2.\n",
      kUsage);
  return 0;
}

}  // namespace

// Parses all arguments before building, then reports: diagnostics go to stderr and the bundle list
// to stdout, so the list can be piped on its own.
int main(int argc, char** argv) {
  engine::BundleBuildOptions opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not read
    // it again. An option that comes last has no value and gives false.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    bool ok = true;
    if (a == "--help")
      return Help();
    else if (a == "--out")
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
    // Reached with false for a missing value, an unknown option, an empty argument or a second
    // build file.
    if (!ok) return Usage();
  }
  // Only these two are required; the other folders may stay empty.
  if (opt.buildFile.empty() || opt.outputDir.empty()) return Usage();
  engine::BundleBuildResult r = kestra_bundle::Build(opt);
  // All messages are printed before r.ok is tested, so notes also show up after a successful
  // build.
  for (auto& e : r.contentErrors) std::fprintf(stderr, "%s\n", e.c_str());
  for (auto& e : r.errors) std::fprintf(stderr, "kestra-bundle: %s\n", e.c_str());
  for (auto& n : r.notes) std::fprintf(stderr, "kestra-bundle: note: %s\n", n.c_str());
  if (!r.ok) return 1;
  for (auto& b : r.bundles)
    std::printf("%s\t%llu bytes\tcrc %u\tmd5 %s\n", b.name.c_str(), static_cast<unsigned long long>(b.size), b.crc,
                b.md5.c_str());
  std::printf("%s\t%llu bytes (manifest)\n", r.manifest.name.c_str(), static_cast<unsigned long long>(r.manifest.size));
  return 0;
}
