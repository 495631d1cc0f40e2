/*
 * Checks the writer that turns the body of one web request into a cache file. Run joins a writer
 * and a request to a loopback server and polls both until the writer is finished. A body that
 * passes the size and md5 checks ends up under the target name and replaces older versions of that
 * bundle; any failure tested here leaves neither a target nor a ".temp" file. The tests tell the
 * outcomes apart by the error text, the state and the files on disk.
 */
#include "assets/DownloadFileWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/core/Md5.h"
#include "engine/web/WebRequest.h"
#include "support/BundleServer.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kestra::DownloadFileWriter;
using kestra_test::BundleServer;

// A repeatable pattern cut to the low eight bits: with seed 1 it begins 1, 14, 27, and index 20
// gives 261, stored as 5. Different seeds give different bodies.
std::vector<std::uint8_t> Bytes(std::size_t n, int seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 13 + seed);
  return v;
}

std::string Md5(const std::vector<std::uint8_t>& v) { return engine::Md5Hasher::Hex(v.data(), v.size()); }

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class DownloadFileWriterThreads : public ::testing::Test {
 protected:
  // Runs one writer over a real request until it is finished (bounded).
  std::shared_ptr<DownloadFileWriter> Run(const std::string& path, const std::string& target, std::int64_t size,
                                          const std::string& md5) {
    auto writer = std::make_shared<DownloadFileWriter>(path, target, size, md5);
    auto request = engine::WebRequest::Get(server_.Url() + "/" + path + "?v=x");
    // The writer is attached before Send, so that it is there when the first bytes arrive.
    writer->SetRequest(request);
    request->Send();
    const auto end = std::chrono::steady_clock::now() + 10s;
    // No engine frames run here, so the loop itself polls the requests and lets the writer observe
    // the result; ten seconds bound a hang.
    while (!writer->IsFinished() && std::chrono::steady_clock::now() < end) {
      engine::WebRequests::Poll();
      writer->Observe();
      std::this_thread::sleep_for(1ms);
    }
    // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(writer->IsFinished()) << path;
    return writer;
  }
  // Builds a path under the cache folder without creating anything.
  std::string Cache(const std::string& rel) const { return dir_ / ("AssetCache/" + rel); }

  kestra_test::TempDir dir_;
  BundleServer server_;
};

TEST_F(DownloadFileWriterThreads, WritesTheTargetAndDropsOnlyOtherVersionsOfThatBundle) {
  const auto body = Bytes(5000, 1);
  server_.Put("ui", body);
  WriteFile(Cache("ui-0000aaaa"), "old");
  WriteFile(Cache("ui-common-0000aaaa"), "other bundle");
  WriteFile(Cache("ui-common"), "other bundle, plain");
  // A file with the bare bundle name has no hash part and is not a version, so it must survive.
  WriteFile(Cache("ui"), "plain name of ui");
  const std::string target = Cache("ui-" + Md5(body));
  auto writer = Run("ui", target, static_cast<std::int64_t>(body.size()), Md5(body));
  EXPECT_EQ(writer->Error(), "");
  EXPECT_EQ(writer->GetState(), DownloadFileWriter::kWritten);
  EXPECT_EQ(ReadFile(target), body);
  EXPECT_FALSE(fs::exists(target + ".temp"));
  // Of the four older files this is the only one named "ui-" plus a hash, and the only one
  // dropped.
  EXPECT_FALSE(fs::exists(Cache("ui-0000aaaa")));
  EXPECT_TRUE(fs::exists(Cache("ui-common-0000aaaa")));
  EXPECT_TRUE(fs::exists(Cache("ui-common")));
  EXPECT_TRUE(fs::exists(Cache("ui")));
}

TEST_F(DownloadFileWriterThreads, WrongSizeOrMd5LeavesTheCacheAsItWas) {
  const auto body = Bytes(3000, 2);
  server_.Put("b", body);
  struct Case {
    std::int64_t size;
    std::string md5;
    const char* error;
  };
  // A size of 0 and an empty md5 each switch off their check. The first case is one byte short of
  // the 3000 sent; the third passes on size and fails on md5.
  for (const Case& c : {Case{2999, "", DownloadFileWriter::kSizeError},
                        Case{3000, std::string(32, '0'), DownloadFileWriter::kMd5Error},
                        Case{0, "ffffffffffffffffffffffffffffffff", DownloadFileWriter::kMd5Error}}) {
    WriteFile(Cache("b-00aa"), "old version");
    const std::string target = Cache("b-11bb");
    auto writer = Run("b", target, c.size, c.md5);
    EXPECT_EQ(writer->Error(), c.error);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target + ".temp"));
    // The older version survives, so it may be dropped only after the new body has passed its
    // checks.
    EXPECT_TRUE(fs::exists(Cache("b-00aa")));
  }
  // Upper-case digests in the file info are the same digest.
  std::string upper = Md5(body);
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(Run("b", Cache("b-22cc"), 3000, upper)->Error(), "");
}

// Pieces of a megabyte and more are written while they are hashed.
TEST_F(DownloadFileWriterThreads, LargePiecesAreWrittenWholeAndChecked) {
  // 6291579 bytes: the extra 123 make sure that the last piece is not a whole megabyte.
  const auto body = Bytes((6u << 20) + 123, 3);
  server_.Put("big", body);
  const std::string target = Cache("big-" + Md5(body));
  auto writer = Run("big", target, static_cast<std::int64_t>(body.size()), Md5(body));
  EXPECT_EQ(writer->Error(), "");
  EXPECT_EQ(ReadFile(target), body);
  auto changed = body;
  // One changed bit in the middle keeps the size right, so the md5 alone can reveal it.
  changed[changed.size() / 2] ^= 1;
  server_.Put("big", changed);
  const std::string other = Cache("big-ffff");
  EXPECT_EQ(Run("big", other, static_cast<std::int64_t>(body.size()), Md5(body))->Error(),
            DownloadFileWriter::kMd5Error);
  EXPECT_FALSE(fs::exists(other));
  EXPECT_FALSE(fs::exists(other + ".temp"));
  // The failed second download has not removed the good version written before it.
  EXPECT_EQ(ReadFile(target), body);
}

TEST_F(DownloadFileWriterThreads, FailedRequestFinishesWithoutWriting) {
  server_.SetFault("gone", BundleServer::Fault::NotFound);
  auto writer = Run("gone", Cache("gone-00"), 0, "");
  // A writer whose request fails counts as finished although its state is still kIdle, so kIdle
  // alone does not mean that work is still to come.
  EXPECT_EQ(writer->GetState(), DownloadFileWriter::kIdle);
  EXPECT_FALSE(fs::exists(Cache("gone-00")));
  EXPECT_FALSE(fs::exists(Cache("gone-00.temp")));
}

TEST_F(DownloadFileWriterThreads, AFileErrorIsReportedAndLaterWritesGoOn) {
  server_.Put("x", Bytes(100, 3));
  // A plain file where the bundle's folder should be.
  WriteFile(Cache("blocked"), "not a folder");
  // The folder cannot be created because a file has its name, and the writer must still finish
  // with an error instead of hanging.
  auto failed = Run("x", Cache("blocked/x-00"), 0, "");
  EXPECT_NE(failed->Error(), "");
  EXPECT_FALSE(fs::exists(Cache("blocked/x-00.temp")));
  // The folder "fine" does not exist yet; the writer creates it, and the earlier failure does not
  // carry over.
  auto next = Run("x", Cache("fine/x-00"), 100, "");
  EXPECT_EQ(next->Error(), "");
  EXPECT_EQ(ReadFile(Cache("fine/x-00")), Bytes(100, 3));
}

}  // namespace
