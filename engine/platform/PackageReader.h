#pragma once
// Stands in for the platform's asset manager: it opens files shipped in the application package (the
// streaming-assets folder). Its streams behave as the device's do: available() tells the bytes left, and
// skip() and read() may do less than asked, handing out the bytes of one file in pieces.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace engine {

class PackageStream {
 public:
  PackageStream(std::ifstream in, int64_t size, int maxChunk);
  int64_t available() const { return closed_ ? 0 : size_ - pos_; }
  // Skips up to n bytes; returns how many were skipped.
  int64_t skip(int64_t n);
  // Reads up to len bytes into buf; returns the count, 0 at the end, -1 when closed or failed.
  int read(uint8_t* buf, int len);
  void close();

 private:
  std::ifstream in_;
  int64_t size_;
  int64_t pos_ = 0;
  int maxChunk_;
  bool closed_ = false;
};

// The largest piece one read or skip hands out on the device's compressed package entries.
constexpr int kPackageReadChunk = 64 * 1024;

class PackageReader {
 public:
  explicit PackageReader(std::string root, int maxChunk = kPackageReadChunk);

  // The running application's package (its streaming-assets folder); null when the host gave none.
  static PackageReader* Current();
  // Replaces the package reader (hosts and tests); null goes back to the application's folder.
  static void SetCurrent(std::shared_ptr<PackageReader> reader);

  const std::string& root() const { return root_; }
  // Null when the package has no such file. Paths are relative, "/"-separated, with no ".." part.
  std::unique_ptr<PackageStream> open(const std::string& path) const;

 private:
  std::string root_;
  int maxChunk_;
};

// The Android environment's external storage directory (the host's setting).
class AndroidEnvironment {
 public:
  static std::string GetExternalStorageDirectory();
};

}  // namespace engine
