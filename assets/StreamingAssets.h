#pragma once
// Files shipped in the application package, read through the platform's asset manager with the path map
// that the build writes as "StreamAssetsFile.txt": logical paths to stored paths, and the byte offset at
// which every packaged file's content starts. Main thread only.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kestra {

class StreamingAssets {
 public:
  static constexpr const char* kMapFileName = "StreamAssetsFile.txt";

  struct Data {
    bool usePathMap = false;
    int byteOffset = 0;
    std::vector<std::string> _pathMapKeys;
    std::vector<std::string> _pathMapValues;
    // Logical path -> stored path, in map order.
    std::vector<std::pair<std::string, std::string>> pathMap;

    // Lists into the map (pairs up to the shorter list), then both lists are emptied.
    void OnAfterDeserialize();
    // Reads the text of "StreamAssetsFile.txt" into out (lists already turned into the map); false with a
    // reason, and out left empty, when it is not a path map.
    static bool Parse(const std::string& text, Data& out, std::string& error);
    // The map back into the lists, before writing.
    void OnBeforeSerialize();
    const std::string* Find(const std::string& key) const;

   private:
    std::unordered_map<std::string, size_t> index_;
  };

  static bool Existed(const std::string& path);
  // The file's bytes; nullopt when it is absent.
  static std::optional<std::vector<uint8_t>> ReadAllBytes(const std::string& path);
  // The file as ASCII text; "" when it is absent.
  static std::string ReadAllText(const std::string& path);
  static std::string GetPhysicPath(const std::string& path);
  static std::string FindFileStartWith(const std::string& prefix);
  // Every map key that starts with the prefix, in map order.
  static std::vector<std::string> FindFilesStartWith(const std::string& prefix);
  static int FileByteOffset();

  // Forgets the map so that the next call starts up again (a new package, a restart, tests).
  static void Reset();

 private:
  static Data* Map();
};

}  // namespace Kestra
