#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net/DemoServer.h"
#include "net/FrameReassembler.h"
#include "net/MsgHandler.h"

extern char** environ;

namespace {

// Reads from fd until pred(data) holds or two seconds pass without data.
bool ReadUntil(int fd, std::string& data, const std::function<bool(const std::string&)>& pred) {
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

}  // namespace

// The program prints its port first, then serves a login on it; SIGTERM stops it.
TEST(DemoServerTool, PrintsItsPortAndAnswersALogin) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  std::string exe = KESTRA_BINARY_DIR "/tools/kestra-demo-server";
  std::vector<char*> argv{exe.data(), const_cast<char*>("--port"), const_cast<char*>("0"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);

  std::string line;
  bool gotLine = ReadUntil(out[0], line, [](const std::string& s) { return s.find('\n') != std::string::npos; });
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
    ASSERT_TRUE(ReadUntil(s, reply, [&](const std::string& d) {
      texts.clear();
      Velk::FrameReassembler fresh(4);
      fresh.Feed(reinterpret_cast<const uint8_t*>(d.data()), d.size(), [&](Velk::FrameBytes f) {
        Velk::OldPrjAdapter::MsgReader m(std::move(f));
        uint16_t id = m.ReadUInt16();
        m.ReadUInt16();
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
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the server did not stop on SIGTERM";
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  close(out[0]);
}
