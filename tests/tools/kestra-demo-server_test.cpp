/*
 * Runs the built demo server as a child process and checks it from outside: the lines on its
 * stdout, a login over a raw TCP socket, bundle files over HTTP, and an exit code of 0 after
 * SIGTERM. Each test asks for port 0 and learns the real ports from the printed lines, so those
 * must be read before connecting. ServerProcess holds the child and its pipe from Start to Stop,
 * and ReadUntil gathers bytes from the pipe or the socket.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <httplib.h>

#include "net/DemoServer.h"
#include "net/FrameReassembler.h"
#include "net/MsgHandler.h"
#include "support/EngineFixture.h"

extern char** environ;

namespace {

// Reads from fd until pred(data) holds or two seconds pass without data.
bool ReadUntil(int fd, std::string& data, const std::function<bool(const std::string&)>& pred) {
  // The predicate is tested before the first poll, so bytes already in data can satisfy it without
  // a wait. End of stream and read errors return false, and data keeps what came in until then.
  while (!pred(data)) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 2000) != 1) return false;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    data.append(buf, static_cast<size_t>(n));
  }
  return true;
}

// The server program with its stdout on a pipe; SIGTERM at Stop, which expects it to exit 0.
class ServerProcess {
 public:
  bool Start(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::string exe = KESTRA_BINARY_DIR "/tools/kestra-demo-server";
    args.insert(args.begin(), exe);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until the spawn;
    // posix_spawn needs the closing null.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const bool started = posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    // With the parent's copy of the write end closed, a read can see end of stream once the child
    // is gone.
    close(out[1]);
    fd_ = out[0];
    return started;
  }
  int fd() const { return fd_; }
  void Stop() {
    kill(pid_, SIGTERM);
    int status = 0;
    pid_t done = 0;
    // Up to 200 polls of 10 ms give the server about two seconds; waitpid yields 0 while it still
    // runs.
    for (int i = 0; i < 200 && (done = waitpid(pid_, &status, WNOHANG)) == 0; ++i) usleep(10000);
    if (done == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      ADD_FAILURE() << "the server did not stop on SIGTERM";
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    close(fd_);
  }

 private:
  pid_t pid_ = 0;
  int fd_ = -1;
};

}  // namespace

// The program prints its port first, then serves a login on it; SIGTERM stops it.
TEST(DemoServerTool, PrintsItsPortAndAnswersALogin) {
  ServerProcess server;
  ASSERT_TRUE(server.Start({"--port", "0"}));
  const int fd = server.fd();

  std::string line;
  bool gotLine = ReadUntil(fd, line, [](const std::string& s) { return s.find('\n') != std::string::npos; });
  EXPECT_TRUE(gotLine);
  int port = 0;
  EXPECT_EQ(std::sscanf(line.c_str(), "listening 127.0.0.1:%d", &port), 1) << line;
  if (port > 0) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    Velk::OldPrjAdapter::MsgWriter w;
    w.WriteString("carol");
    std::vector<uint8_t> frame = Kestra::DemoServer::ClientFrame(Kestra::DemoServer::kLogin, w.data());
    ASSERT_EQ(write(s, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    std::string reply;
    // The login reply and its three notices.
    Velk::FrameReassembler r(4);
    std::vector<std::string> texts;
    // A read may end inside a frame, so each pass parses all bytes received so far with a new
    // reassembler and an emptied list. Keeping either across passes would count the same texts
    // twice.
    ASSERT_TRUE(ReadUntil(s, reply, [&](const std::string& d) {
      texts.clear();
      Velk::FrameReassembler fresh(4);
      fresh.Feed(reinterpret_cast<const uint8_t*>(d.data()), d.size(), [&](Velk::FrameBytes f) {
        Velk::OldPrjAdapter::MsgReader m(std::move(f));
        uint16_t id = m.ReadUInt16();
        m.ReadUInt16();
        // The login reply has a signed and an unsigned 32-bit field before its text, a notice just
        // an unsigned one; both are read past to reach the string.
        if (id == Kestra::DemoServer::kLoginReply) {
          m.ReadInt32();
          m.ReadUInt32();
        } else {
          m.ReadUInt32();
        }
        texts.push_back(m.ReadString());
      });
      return texts.size() == 4;
    }));
    EXPECT_EQ(texts, (std::vector<std::string>{"welcome carol", "notice 0", "notice 1", "notice 2"}));
    close(s);
  }
  server.Stop();
}

// With --bundles the second line names the bundle server, which serves the folder's files by path (the
// version query ignored) and nothing outside it.
TEST(DemoServerTool, ServesABundleFolderOverHttp) {
  kestra_test::TempDir dir;
  std::filesystem::create_directories(dir / "server/chars");
  std::ofstream(dir / "server/chars/heroes", std::ios::binary) << "bundle bytes";
  // Sits beside the served folder, one level above its files, as the target for the paths with
  // ".." below.
  std::ofstream(dir / "secret.txt") << "not served";

  ServerProcess server;
  ASSERT_TRUE(server.Start({"--port", "0", "--bundles", dir / "server"}));

  std::string lines;
  EXPECT_TRUE(ReadUntil(server.fd(), lines, [](const std::string& s) { return std::count(s.begin(), s.end(), '\n') >= 2; }));
  int gamePort = 0, bundlePort = 0;
  EXPECT_EQ(std::sscanf(lines.c_str(), "listening 127.0.0.1:%d\nbundles http://127.0.0.1:%d", &gamePort, &bundlePort), 2)
      << lines;
  if (bundlePort > 0) {
    httplib::Client client("127.0.0.1", bundlePort);
    client.set_connection_timeout(2);
    client.set_read_timeout(2);
    auto found = client.Get("/chars/heroes?v=0123456789abcdef");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->status, 200);
    EXPECT_EQ(found->body, "bundle bytes");
    // An unknown file and two ways of climbing out of the folder: a response must come, with a
    // status other than 200.
    for (const char* path : {"/chars/none", "/../secret.txt", "/chars/../../secret.txt"}) {
      auto missing = client.Get(path);
      ASSERT_TRUE(missing) << path;
      EXPECT_NE(missing->status, 200) << path;
    }
  }
  server.Stop();
}
