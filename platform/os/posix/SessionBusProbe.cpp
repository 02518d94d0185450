// The probe speaks the first line of the bus protocol on a Unix socket:
// a NUL byte, then "AUTH EXTERNAL <uid in hex>"; a bus that is alive answers
// "OK <guid>" or "REJECTED". The connection is closed before it begins.
#include "platform/os/SessionBusProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The first Unix socket the address names: "unix:path=..." or
// "unix:abstract=..." (abstract names start with a NUL). Empty when the
// address names none we can reach this way.
std::string SocketOf(const std::string& address, bool& abstract) {
  const std::string first = address.substr(0, address.find(';'));
  if (first.compare(0, 5, "unix:") != 0) return {};
  std::string rest = first.substr(5);
  while (!rest.empty()) {
    const std::string item = rest.substr(0, rest.find(','));
    rest = rest.size() > item.size() ? rest.substr(item.size() + 1) : std::string();
    if (item.compare(0, 5, "path=") == 0) {
      abstract = false;
      return item.substr(5);
    }
    if (item.compare(0, 9, "abstract=") == 0) {
      abstract = true;
      return item.substr(9);
    }
  }
  return {};
}

int WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    pollfd p{fd, events, 0};
    const int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

enum class TAnswer { Answered, Silent, Absent };

TAnswer Ask(const std::string& path, bool abstract, int timeoutMs) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() + (abstract ? 1 : 0) >= sizeof addr.sun_path)
    return TAnswer::Absent;
  std::memcpy(addr.sun_path + (abstract ? 1 : 0), path.data(), path.size());
  // A path ends in its NUL; an abstract name begins with one.
  const socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return TAnswer::Absent;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  TAnswer answer = TAnswer::Silent;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) {
      close(fd);
      return TAnswer::Absent;
    }
    if (WaitFor(fd, POLLOUT, deadline) <= 0) {
      close(fd);
      return TAnswer::Silent;
    }
  }
  // The user id as the protocol wants it: its decimal digits, hex-encoded.
  std::string hello(1, '\0');
  hello += "AUTH EXTERNAL ";
  for (const char digit : std::to_string(getuid())) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(digit));
    hello += pair;
  }
  hello += "\r\n";
  if (send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(hello.size()) &&
      WaitFor(fd, POLLIN, deadline) > 0) {
    char reply[16];
    const ssize_t got = recv(fd, reply, sizeof reply, 0);
    answer = got > 0 ? TAnswer::Answered : TAnswer::Absent;
  }
  close(fd);
  return answer;
}

}  // namespace

bool ProbeSessionBus(int timeoutMs) {
  std::string address;
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a != nullptr && a[0] != '\0') {
    address = a;
  } else if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run != nullptr && run[0] == '/') {
    struct stat st {};
    const std::string bus = std::string(run) + "/bus";
    if (stat(bus.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return true;
    address = "unix:path=" + bus;
  } else {
    return true;
  }
  bool abstract = false;
  const std::string socketPath = SocketOf(address, abstract);
  if (socketPath.empty()) return true;
  if (Ask(socketPath, abstract, timeoutMs) != TAnswer::Silent) return true;
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus", 1);
  return false;
}
