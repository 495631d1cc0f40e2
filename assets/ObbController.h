#pragma once
// The expansion files ("main" and "patch") of the package: their configuration from "ObbConfig.txt" in
// streaming assets, where they are stored on the device, and where they are fetched from.
#include <string>

namespace Velk {

class ObbConfigs {
 public:
  static constexpr const char* kFileName = "ObbConfig.txt";

  int versionCode = 0;
  std::string mainMd5;
  int mainObbSize = 0;
  int mainInstallSize = 0;
  std::string patchMd5;
  int patchObbSize = 0;
  int patchInstallSize = 0;

  int VersionCode() const { return versionCode; }
  const std::string& MainMd5() const { return mainMd5; }
  int MainObbSize() const { return mainObbSize; }
  int MainInstallSize() const { return mainInstallSize; }
  const std::string& PatchMd5() const { return patchMd5; }
  int PatchObbSize() const { return patchObbSize; }
  int PatchInstallSize() const { return patchInstallSize; }

  // Reads the text of "ObbConfig.txt"; false with a reason, and out left at its defaults, when it is broken.
  static bool Parse(const std::string& text, ObbConfigs& out, std::string& error);
  // The kept configuration, read on first use; all defaults when the file is missing or broken.
  static const ObbConfigs& Get();
  // Drops the kept configuration (a new package, tests).
  static void Reset();
};

class ObbController {
 public:
  enum class FileType { Main = 0, Patch = 1 };

  static std::string GetStorageLocation(FileType type);
  // "{0}.{1}.{2}.obb": the kind, the version code and the application identifier.
  static std::string GetFileName(FileType type);
  static std::string GetDownloadUrl(FileType type);
  static int GetFileSize(FileType type);
  static int GetInstallSize(FileType type);
  static std::string GetFileMd5(FileType type);

  // The address of the file server that serves the expansion files (no built-in default).
  static void SetDownloadUrl(std::string url);
};

}  // namespace Velk
