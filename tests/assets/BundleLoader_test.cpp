/*
 * Drives the loader, its download queue and the cache against a real loopback server, from the
 * request to the file on disk. Update fetches a version into the cache, while LoadOrDownload also
 * opens the bundle; both return a wait object that the tests follow by running frames. Transfers
 * and file writes go on between frames, but their results become visible to callers when a frame
 * steps the loader. The tests therefore hold, throttle or break replies on the server and then
 * compare request counts, wait errors and cache listings.
 */
#include "assets/BundleLoader.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <thread>

#include "assets/DownloadFileWriter.h"
#include "BundleTestFixture.h"

namespace {

namespace fs = std::filesystem;
using Kestra::BundleDownloadTask;
using kestra_test::BundleServer;
using kestra_test::FilesUnder;
using kestra_test::MakeBundle;
using kestra_test::Md5Of;

TEST(BundleDownloadTask, UrlForm) {
  Kestra::BundleCacheStore cache;
  // The trailing slash is dropped, so joining with a bundle name gives a single one.
  BundleDownloadTask::SetDownloadingURL("http://bundles.example/game/");
  EXPECT_EQ(BundleDownloadTask::DownloadingURL(), "http://bundles.example/game");
  BundleDownloadTask::SetDefualtUrlVariant("v7");
  EXPECT_EQ(BundleDownloadTask(cache, "ui/common", "0a1b", true, 0, "").Url(), "http://bundles.example/game/ui/common?v=0a1b");
  // Without a hash of its own the request carries the default variant as its v value.
  EXPECT_EQ(BundleDownloadTask(cache, "AssetBundle", "", false, 0, "").Url(), "http://bundles.example/game/AssetBundle?v=v7");
  BundleDownloadTask::SetDefualtUrlVariant("");
  // The base URL and the variant are static and outlive this test, so both are put back to empty;
  // the last check also needs the empty base, which gives an empty URL instead of a relative one.
  BundleDownloadTask::SetDownloadingURL("");
  EXPECT_EQ(BundleDownloadTask(cache, "ui", "0a1b", true, 0, "").Url(), "");
}

// Adds nothing to BundleWorld; it gives these tests a suite name of their own.
class BundleLoaderThreads : public kestra_test::BundleWorld {};

TEST_F(BundleLoaderThreads, FourDownloadsAtOnceTheFifthWhenOneEnds) {
  std::vector<std::string> events;
  queue_->DownloadStartEvent.Add([&](const std::string& url) { events.push_back("start " + url); });
  queue_->DownloadFinishEvent.Add([&](const std::string& url) { events.push_back("finish " + url); });
  std::vector<std::shared_ptr<Kestra::WaitUpdateAssetBundle>> waits;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "b" + std::to_string(i);
    server_.Put(name, MakeBundle(name));
    // Held replies keep every started download running, so the counts below do not depend on
    // timing.
    server_.SetFault(name, BundleServer::Fault::Hold);
    // The hashes 000 to 004 are not digests of the bodies. No file info is installed here, and the
    // updates still succeed and use the hash as the end of the cache file name.
    waits.push_back(loader_->Update(name, "00" + std::to_string(i)));
  }
  // Update fills the free places at once, so these counts hold before any frame has run.
  EXPECT_EQ(queue_->RunningCount(), 4u);
  EXPECT_EQ(queue_->WaitingCount(), 1u);
  EXPECT_EQ(loader_->TaskCount(), 5u);
  EXPECT_EQ(loader_->SteppedCount(), 4u) << "a queued task is not stepped";
  ASSERT_EQ(events.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(events[i], "start " + server_.Url() + "/b" + std::to_string(i) + "?v=00" + std::to_string(i));
  // A started request needs time to reach the server; waiting for four in flight makes the zero
  // count for b4 below meaningful.
  ASSERT_TRUE(RunUntil([&] { return server_.InFlight() == 4; }));
  Frames(3);
  EXPECT_EQ(server_.Count("b4"), 0) << "the fifth waits for a free worker";
  server_.Release();
  for (auto& w : waits) {
    ASSERT_TRUE(Wait(*w));
    EXPECT_EQ(w->Error(), "");
  }
  // Five starts and five finishes; the loop below checks that each URL has one of both.
  ASSERT_EQ(events.size(), 10u);
  for (int i = 0; i < 5; ++i) {
    const std::string url = server_.Url() + "/b" + std::to_string(i) + "?v=00" + std::to_string(i);
    EXPECT_EQ(std::count(events.begin(), events.end(), "start " + url), 1) << url;
    EXPECT_EQ(std::count(events.begin(), events.end(), "finish " + url), 1) << url;
    EXPECT_TRUE(fs::exists(CacheFile("b" + std::to_string(i) + "-00" + std::to_string(i))));
  }
  const auto fifth = std::find(events.begin(), events.end(), "start " + server_.Url() + "/b4?v=004");
  // Some finish must come before the fifth start. Which of the four ends first is left open.
  EXPECT_TRUE(std::find_if(events.begin(), fifth, [](const std::string& e) { return e.rfind("finish", 0) == 0; }) != fifth);
  EXPECT_EQ(queue_->RunningCount(), 0u);
  EXPECT_EQ(loader_->TaskCount(), 0u);
}

// The transfer and the write go on between frames: no frame is stepped until the file is in the cache,
// and the next frame sees the download done.
TEST_F(BundleLoaderThreads, ADownloadRunsBetweenFramesAndEndsInTheNextOne) {
  // Three mebibytes of text keep the transfer going for more than a single read.
  std::vector<std::uint8_t> body = MakeBundle("between", std::string(3u << 20, 'x'));
  server_.Put("between", body);
  InstallFileInfo({{"between", static_cast<std::int32_t>(body.size()), Md5Of(body)}});
  auto wait = loader_->Update("between", Md5Of(body));
  const std::string target = CacheFile("between-" + Md5Of(body));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The loop looks at the disk and runs no frames, so the file can appear here only through work
  // done off the frame loop. The deadline turns a hang into a failed assertion.
  while (!fs::exists(target) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(fs::exists(target));
  EXPECT_EQ(kestra_test::ReadAll(target), body);
  EXPECT_TRUE(wait->keepWaiting()) << "the main thread has not looked yet";
  // The writer marks itself finished just after the move.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Frames(1);
  EXPECT_FALSE(wait->keepWaiting());
  EXPECT_EQ(wait->Error(), "");
}

// The figures of an update against a server that sends 300 kB a second, frames paced at 100 a second on
// a clock that moves as real time does (each frame's step is the real time since the last one, so a loaded
// machine whose frames fall behind still measures real seconds): the byte count and progress climb to the
// whole body, the speed is measured again 0.05 s after a window without bytes and every 0.5 s once bytes
// come, and it is near the server's rate.
TEST_F(BundleLoaderThreads, ProgressSpeedAndBytesFollowAThrottledServer) {
  constexpr std::size_t kRate = 300000;
  // Four seconds of body, so that a loaded machine whose frames fall behind still sees several windows.
  const std::vector<std::uint8_t> body = MakeBundle("slow", std::string(4 * kRate, 's'));
  server_.Put("slow", body);
  server_.SetThrottle("slow", kRate);
  InstallFileInfo({{"slow", static_cast<std::int32_t>(body.size()), Md5Of(body)}});
  auto wait = loader_->Update("slow", Md5Of(body));

  // What a caller sees through the wait object after one frame, with the engine time of that
  // frame.
  struct Sample {
    double time;
    float progress;
    std::uint64_t speed, bytes;
  };
  std::vector<Sample> samples;
  const auto start = std::chrono::steady_clock::now();
  auto lastFrame = start;
  double longestStep = 0;
  // At 10 ms a frame the limit is about 20 seconds, five times what the body needs.
  for (int frame = 1; wait->keepWaiting() && frame < 2000; ++frame) {
    // Deadlines are counted from the start and not from the last frame, so one late frame does not
    // push back all later ones: frame 100 is due at 1 s whatever happened before.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * frame));
    const auto now = std::chrono::steady_clock::now();
    // The lower bound keeps the engine clock moving when two frames follow each other almost at
    // once.
    const double step = std::max(0.001, std::chrono::duration<double>(now - lastFrame).count());
    lastFrame = now;
    // Kept as a tolerance for the last check, since a change can be seen no earlier than the next
    // frame.
    longestStep = std::max(longestStep, step);
    clock().set_step(step);
    Frames(1);
    samples.push_back({engine::Time::unscaledTime(), wait->Progress(), static_cast<std::uint64_t>(wait->DownloadSpeed()),
                       static_cast<std::uint64_t>(wait->BytesDownloaded())});
    // The content length stays 0 through the whole update, so progress cannot be derived from it
    // by a caller.
    EXPECT_EQ(wait->ContentLength(), 0);
  }
  ASSERT_FALSE(wait->keepWaiting());
  EXPECT_EQ(wait->Error(), "");
  ASSERT_GT(samples.back().time, 3.5) << "about four seconds of frames";

  const Sample* previous = nullptr;
  double lastChange = 0;
  std::uint64_t lastSpeed = 0;
  std::vector<std::uint64_t> speeds;
  for (const Sample& s : samples) {
    if (previous) {
      EXPECT_GE(s.bytes, previous->bytes);
      EXPECT_GE(s.progress, previous->progress);
    }
    EXPECT_LE(s.bytes, body.size());
    // Progress is the share of the recorded size: 600000 bytes of a body of about 1200000 should
    // read close to 0.5.
    EXPECT_NEAR(s.progress, static_cast<double>(s.bytes) / static_cast<double>(body.size()), 0.02);
    // Two windows with the same figure look like one longer window, which cannot break the lower
    // bound on the gap.
    if (s.speed != lastSpeed) {
      // A new figure comes at the end of a window: 0.5 s after a figure that was not 0.
      if (lastSpeed != 0) {
        // The 0.011 allows for a little more than one 10 ms frame between the end of a window and
        // the sample that shows it.
        EXPECT_GE(s.time - lastChange, 0.5 - 0.011) << "at " << s.time;
      }
      lastChange = s.time;
      lastSpeed = s.speed;
      speeds.push_back(s.speed);
    }
    previous = &s;
  }
  EXPECT_EQ(samples.back().bytes, body.size());
  EXPECT_FLOAT_EQ(samples.back().progress, 1.0f);
  // Figures from whole windows while the body streams: about the server's rate.
  ASSERT_GE(speeds.size(), 3u);
  // The first figure comes from the short opening window and the last may cover the tail of the
  // body, so both are left out. The others must lie between 150000 and 600000.
  for (std::size_t i = 1; i + 1 < speeds.size(); ++i) {
    EXPECT_GT(speeds[i], kRate / 2) << i;
    EXPECT_LT(speeds[i], kRate * 2) << i;
  }
  // While the figure is 0 the window is 0.05 s: the first bytes give a figure within one such window.
  const auto firstBytes = std::find_if(samples.begin(), samples.end(), [](const Sample& s) { return s.bytes > 0; });
  const auto firstSpeed = std::find_if(samples.begin(), samples.end(), [](const Sample& s) { return s.speed > 0; });
  ASSERT_NE(firstSpeed, samples.end());
  // With a longest step of 0.01 s the limit is 0.061 s: one short window, one frame to notice it
  // and a small margin.
  EXPECT_LE(firstSpeed->time - firstBytes->time, 0.05 + longestStep + 0.001);
}

TEST_F(BundleLoaderThreads, UpdateOfALocalVersionMakesNoRequest) {
  // One version lies in the cache and the other only in the package; either counts as local.
  kestra_test::WriteAll(CacheFile("cached-aa11"), MakeBundle("cached"));
  ShipInPackage({{"shipped-bb22", MakeBundle("shipped")}});
  for (auto [name, hash] : {std::pair{"cached", "aa11"}, std::pair{"shipped", "bb22"}}) {
    auto wait = loader_->Update(name, hash);
    // The wait is finished on return, before any frame, and carries no task.
    EXPECT_FALSE(wait->keepWaiting()) << name;
    EXPECT_EQ(wait->Error(), "") << name;
    EXPECT_EQ(wait->Task(), nullptr) << name;
  }
  // An empty hash is refused through the wait's error and not by a null return.
  EXPECT_EQ(loader_->Update("cached", "")->Error(), "Bundle hash is invalid");
  // The frames give a request started by mistake the chance to show up in the counts.
  Frames(2);
  EXPECT_EQ(server_.TotalCount(), 0);
  EXPECT_EQ(loader_->TaskCount(), 0u);
}

TEST_F(BundleLoaderThreads, LoadJoinsARunningUpdate) {
  const auto bytes = MakeBundle("hero");
  const std::string hash = Md5Of(bytes);
  server_.Put("hero", bytes);
  // Holding the reply makes sure that the load arrives while the update is still running.
  server_.SetFault("hero", BundleServer::Fault::Hold);
  auto update = loader_->Update("hero", hash);
  ASSERT_TRUE(update->Task());
  EXPECT_TRUE(update->Task()->DownloadOnly());
  auto load = loader_->LoadOrDownload("hero", hash);
  ASSERT_TRUE(load);
  EXPECT_EQ(load->Task(), update->Task()) << "one task for both";
  // The load turns the shared task from download-only into one that also opens the bundle, without
  // a second request.
  EXPECT_FALSE(load->Task()->DownloadOnly());
  EXPECT_TRUE(loader_->IsDownloading("hero", hash));
  server_.Release();
  ASSERT_TRUE(Wait(*load));
  EXPECT_EQ(load->Error(), "");
  ASSERT_NE(load->Bundle(), nullptr);
  EXPECT_TRUE(load->Bundle()->Contains("text"));
  // Both waits end with the one task.
  EXPECT_FALSE(update->keepWaiting());
  EXPECT_EQ(update->Error(), "");
  EXPECT_EQ(server_.Count("hero"), 1);
  EXPECT_EQ(FilesUnder(CacheDir()), std::vector<std::string>{"hero-" + hash});
}

TEST_F(BundleLoaderThreads, ServerFaultsLeaveTheCacheAsItWasAndTheNextRequestDownloadsAgain) {
  const auto good = MakeBundle("arena", "the real arena");
  const std::string hash = Md5Of(good);
  auto sameSizeOther = good;
  // Changing bits of the last byte keeps the size equal and the md5 different, so the size check
  // passes and the md5 check must catch it.
  sameSizeOther.back() ^= 0x5a;
  struct Case {
    const char* what;
    BundleServer::Fault fault;
    std::vector<std::uint8_t> served;
    std::string error;  // "" for any network error text
  };
  const std::vector<Case> cases = {
      {"404", BundleServer::Fault::NotFound, good, "404"},
      {"500", BundleServer::Fault::ServerError, good, "500"},
      {"truncated body", BundleServer::Fault::Truncated, good, ""},
      {"stalled connection", BundleServer::Fault::Stall, good, ""},
      {"wrong size", BundleServer::Fault::None, MakeBundle("arena", "a longer body than recorded"),
       Kestra::DownloadFileWriter::kSizeError},
      {"wrong md5", BundleServer::Fault::None, sameSizeOther, Kestra::DownloadFileWriter::kMd5Error},
  };
  // The recorded size and md5 are what the last two cases are checked against; the first four fail
  // in the request itself.
  InstallFileInfo({{"arena", static_cast<std::int32_t>(good.size()), hash}});
  Kestra::BundleDownloadTask::StallTimeoutSeconds = 1;  // the stalled connection ends well within the wait
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an older version in the cache, which a failed download must leave in
    // place.
    kestra_test::WriteAll(CacheFile("arena-0dd0"), MakeBundle("arena", "old"));
    const auto before = FilesUnder(CacheDir());
    server_.Put("arena", c.served);
    server_.SetFault("arena", c.fault);
    // Counts add up over the cases, so each one compares with the figure at its own start.
    const int requests = server_.Count("arena");
    auto wait = loader_->Update("arena", hash);
    ASSERT_TRUE(Wait(*wait));
    if (c.error.empty()) {
      EXPECT_NE(wait->Error(), "");
    } else {
      EXPECT_EQ(wait->Error(), c.error);
    }
    // Exactly one request: a failure is handed to the caller and not retried by the loader.
    EXPECT_EQ(server_.Count("arena"), requests + 1);
    EXPECT_EQ(FilesUnder(CacheDir()), before) << "no temporary file, nothing replaced";
    EXPECT_FALSE(loader_->IsDownloading("arena", hash));
    // Mended server: the next request downloads again and replaces the old version.
    server_.Put("arena", good);
    server_.SetFault("arena", BundleServer::Fault::None);
    auto retry = loader_->LoadOrDownload("arena", hash);
    ASSERT_TRUE(retry);
    ASSERT_TRUE(Wait(*retry));
    EXPECT_EQ(retry->Error(), "");
    ASSERT_NE(retry->Bundle(), nullptr);
    EXPECT_EQ(server_.Count("arena"), requests + 2);
    // The successful download has dropped arena-0dd0, leaving the new version alone.
    EXPECT_EQ(FilesUnder(CacheDir()), std::vector<std::string>{"arena-" + hash});
    // Unloading the bundle and removing its file makes the next case download again instead of
    // finding a local version.
    retry->Bundle()->Unload(false);
    fs::remove(CacheFile("arena-" + hash));
  }
}

TEST_F(BundleLoaderThreads, BundlesWithASharedPrefixKeepTheirVersions) {
  const auto ui = MakeBundle("ui"), common = MakeBundle("ui-common");
  server_.Put("ui", ui);
  server_.Put("ui-common", common);
  kestra_test::WriteAll(CacheFile("ui-0dd0"), MakeBundle("ui", "old"));
  kestra_test::WriteAll(CacheFile("ui-common-0dd1"), MakeBundle("ui-common", "old"));
  ASSERT_TRUE(Wait(*loader_->Update("ui", Md5Of(ui))));
  // "ui-" is also the beginning of "ui-common-0dd1", so matching by prefix alone would have
  // deleted the other bundle's file.
  EXPECT_EQ(FilesUnder(CacheDir()), (std::vector<std::string>{"ui-" + Md5Of(ui), "ui-common-0dd1"}));
  ASSERT_TRUE(Wait(*loader_->Update("ui-common", Md5Of(common))));
  EXPECT_EQ(FilesUnder(CacheDir()), (std::vector<std::string>{"ui-" + Md5Of(ui), "ui-common-" + Md5Of(common)}));
  // Any version of "ui" is never one of "ui-common".
  fs::remove(CacheFile("ui-" + Md5Of(ui)));
  bool inCache = false;
  // The cache now holds versions of ui-common and none of ui, so the answer must be empty.
  EXPECT_EQ(cache_->FindAny("ui", "ffff", inCache), "");
  // The other bundle is listed first, so taking the first entry that begins with "ui-" would give
  // the wrong file.
  ShipInPackage({{"ui-common-0a0a", common}, {"ui-0b0b", ui}});
  // No file has the hash ffff; FindAny falls back to whichever version of the bundle exists, and
  // the flag tells that it came from the package.
  EXPECT_EQ(cache_->FindAny("ui", "ffff", inCache), PackageDir() + "/AssetBundle/ui-0b0b");
  EXPECT_FALSE(inCache);
}

TEST_F(BundleLoaderThreads, NamesAndHashesThatLeaveTheCacheAreRefused) {
  const std::string outside = dir_->path() + "/persistent";
  // The listing covers the whole temporary folder and not just the cache, so a file written one
  // level up is noticed too.
  const auto before = FilesUnder(dir_->path());
  for (const char* name : {"../evil", "a/../../evil", "/tmp/evil", "a\\..\\evil", "C:evil", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(loader_->LoadOrDownload(name, "00aa"), nullptr);
    // Update reports a refusal through a finished wait, while the calls that hand out a load or a
    // bundle return null.
    EXPECT_EQ(loader_->Update(name, "00aa")->Error(), Kestra::BundleLoader::kInvalidNameError);
    EXPECT_EQ(loader_->Download(name), nullptr);
    EXPECT_EQ(loader_->LoadSync(name, "00aa"), nullptr);
    bool inCache = true;
    EXPECT_EQ(cache_->FindAny(name, "00aa", inCache), "");
    EXPECT_EQ(cache_->CreateWriter(name), nullptr);
  }
  // A hash becomes part of the file name, so separators, dots that climb and drive letters are
  // refused in it as well.
  for (const char* hash : {"../../evil", "x/y", "..", "c:\\x"}) {
    SCOPED_TRACE(hash);
    EXPECT_EQ(loader_->LoadOrDownload("ui", hash), nullptr);
    EXPECT_EQ(loader_->Update("ui", hash)->Error(), Kestra::BundleLoader::kInvalidHashError);
    EXPECT_EQ(cache_->CreateWriter("ui", 10, hash), nullptr);
  }
  Frames(3);
  EXPECT_EQ(server_.TotalCount(), 0);
  EXPECT_EQ(loader_->TaskCount(), 0u);
  EXPECT_EQ(FilesUnder(dir_->path()), before);
}

TEST_F(BundleLoaderThreads, ABrokenCachedFileIsDroppedAndDownloadedAgain) {
  const auto good = MakeBundle("fx");
  const std::string hash = Md5Of(good);
  // Four bytes that are no bundle, under the right name: the loader finds a local version and
  // tries to open it.
  kestra_test::WriteAll(CacheFile("fx-" + hash), {1, 2, 3, 4});
  server_.Put("fx", good);
  auto first = loader_->LoadOrDownload("fx", hash);
  ASSERT_TRUE(first);
  ASSERT_TRUE(Wait(*first));
  // The first load fails instead of turning into a download, though its message still names the
  // URL.
  EXPECT_EQ(first->Error(), "The asset at: " + server_.Url() + "/fx?v=" + hash + " with hash " + hash +
                                " in cache is not an asset bundle.");
  EXPECT_FALSE(fs::exists(CacheFile("fx-" + hash)));
  auto second = loader_->LoadOrDownload("fx", hash);
  ASSERT_TRUE(Wait(*second));
  EXPECT_NE(second->Bundle(), nullptr);
  // The count covers both loads, so the broken file itself caused no request.
  EXPECT_EQ(server_.Count("fx"), 1);
}

TEST_F(BundleLoaderThreads, NoServerUrlAuditAndDispose) {
  BundleDownloadTask::SetDownloadingURL("");
  // Without a base URL the load still returns a wait, and the failure arrives through it after
  // some frames.
  auto failed = loader_->LoadOrDownload("gone", "00");
  ASSERT_TRUE(failed);
  ASSERT_TRUE(Wait(*failed));
  EXPECT_NE(failed->Error(), "") << "the request's own error";
  EXPECT_EQ(failed->Task()->Url(), "");

  BundleDownloadTask::SetDownloadingURL(server_.Url());
  loader_->AuditType = 1;
  // With this setting a bundle that is not local gives null at once, unlike the failing request
  // above.
  EXPECT_EQ(loader_->LoadOrDownload("gone", "01"), nullptr);
  loader_->AuditType = 0;

  server_.Put("late", MakeBundle("late"));
  server_.SetFault("late", BundleServer::Fault::Hold);
  auto pending = loader_->LoadOrDownload("late", "02");
  // Ends the waits immediately but lets the running tasks go on, so a caller must not take a
  // finished wait for a finished download.
  loader_->MarkAllDownloadOnly();
  EXPECT_EQ(pending->Error(), "AssetManager Disposed");
  EXPECT_FALSE(pending->keepWaiting());
  server_.Release();
  // The loader must still be stepped after that, or the task would stay in its list.
  ASSERT_TRUE(RunUntil([&] { return loader_->TaskCount() == 0; }));
  EXPECT_TRUE(fs::exists(CacheFile("late-02"))) << "the download still lands in the cache";
  EXPECT_EQ(pending->Bundle(), nullptr);
}

}  // namespace
