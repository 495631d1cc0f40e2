// kestra-demo-server [--port N] [--bundles DIR [--bundle-port M]]: serves the demo game protocol on
// 127.0.0.1 and, with --bundles, the folder DIR over HTTP as the demo's bundle server, until SIGINT or
// SIGTERM. The first line on stdout is "listening 127.0.0.1:PORT" and, with --bundles, the second is
// "bundles http://127.0.0.1:PORT" (with the ports picked when N or M is 0).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BundleFolderServer.h"
#include "net/DemoServer.h"

namespace {

bool ParsePort(const char* text, long& out) {
  char* end = nullptr;
  out = std::strtol(text, &end, 10);
  return *text != '\0' && *end == '\0' && out >= 0 && out <= 65535;
}

int Usage(const char* self) {
  std::fprintf(stderr, "usage: %s [--port N] [--bundles DIR [--bundle-port M]] [--help]\n", self);
  return 2;
}

int Help() {
  std::printf(
      "usage: kestra-demo-server [--port N] [--bundles DIR [--bundle-port M]] [--help]\n"
      "\n"
      "Serves the demo game protocol (docs/net-protocol.md) on 127.0.0.1 and, with --bundles, a folder of\n"
      "bundles over HTTP, until SIGINT or SIGTERM; then exits 0.\n"
      "\n"
      "  --port N         the game server's port; 0 picks a free one (default: 0)\n"
      "  --bundles DIR    also serves DIR, such as kestra-bundle's --server folder, as the bundle server\n"
      "                   (default: none)\n"
      "  --bundle-port M  the bundle server's port; 0 picks a free one (default: 0)\n"
      "  --help           prints this and exits\n"
      "\n"
      "It prints \"listening 127.0.0.1:PORT\" once the game server listens and, with --bundles, then\n"
      "\"bundles http://127.0.0.1:PORT\": the values for kestra's --game-server and --bundle-server.\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long port = 0, bundlePort = 0;
  std::string bundles;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--help") == 0) {
      return Help();
    } else if (std::strcmp(argv[i], "--port") == 0 && hasValue) {
      if (!ParsePort(argv[++i], port)) {
        std::fprintf(stderr, "bad port: %s\n", argv[i]);
        return 2;
      }
    } else if (std::strcmp(argv[i], "--bundle-port") == 0 && hasValue) {
      if (!ParsePort(argv[++i], bundlePort)) {
        std::fprintf(stderr, "bad port: %s\n", argv[i]);
        return 2;
      }
    } else if (std::strcmp(argv[i], "--bundles") == 0 && hasValue) {
      bundles = argv[++i];
    } else {
      return Usage(argv[0]);
    }
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);  // before the servers' threads start, so they inherit the mask

  Kestra::DemoServer server;
  std::string error;
  if (!server.Start(static_cast<uint16_t>(port), &error)) {
    std::fprintf(stderr, "cannot listen on port %ld: %s\n", port, error.c_str());
    return 1;
  }
  kestra_demo::BundleFolderServer bundleServer;
  if (!bundles.empty() && !bundleServer.Start(bundles, static_cast<int>(bundlePort), error)) {
    std::fprintf(stderr, "cannot serve the bundles: %s\n", error.c_str());
    return 1;
  }
  std::printf("listening 127.0.0.1:%u\n", static_cast<unsigned>(server.port()));
  if (!bundles.empty()) std::printf("bundles http://127.0.0.1:%d\n", bundleServer.port());
  std::fflush(stdout);
  int sig = 0;
  sigwait(&set, &sig);
  bundleServer.Stop();
  server.Stop();
  return 0;
}
