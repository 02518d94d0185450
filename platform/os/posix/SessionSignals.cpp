// Self-pipe for the session-end signals. Everything the handler does is
// async-signal-safe: it writes one byte or, for a repeated signal, puts the
// default action back and raises the signal again.
#include "platform/os/SessionSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_pipe[2] = {-1, -1};
// Signals delivered so far, one bit per signal number.
volatile sig_atomic_t g_delivered = 0;

void OnSignal(int sig) {
  const int saved = errno;
  const sig_atomic_t bit = static_cast<sig_atomic_t>(1) << sig;
  if (g_delivered & bit) {
    // Asked twice: whoever asks again does not want to wait.
    signal(sig, SIG_DFL);
    raise(sig);
  } else {
    g_delivered = g_delivered | bit;
    const unsigned char byte = static_cast<unsigned char>(sig);
    ssize_t n;
    do {
      n = write(g_pipe[1], &byte, 1);
    } while (n < 0 && errno == EINTR);
  }
  errno = saved;
}

}  // namespace

int InstallSessionEndSignals() {
  if (g_pipe[0] >= 0) return g_pipe[0];
  if (pipe(g_pipe) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return -1;
  }
  for (int fd : g_pipe) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) sigaddset(&sa.sa_mask, sig);
  // System calls the signal interrupts go on, so no write is cut short.
  sa.sa_flags = SA_RESTART;
  for (int sig : kSignals) sigaction(sig, &sa, nullptr);
  return g_pipe[0];
}

int TakeSessionEndSignal() {
  if (g_pipe[0] < 0) return 0;
  unsigned char byte = 0;
  ssize_t n;
  do {
    n = read(g_pipe[0], &byte, 1);
  } while (n < 0 && errno == EINTR);
  return n == 1 ? byte : 0;
}

bool SessionEndSignalled() { return g_delivered != 0; }

void ResetSessionEndSignals() {
  for (int sig : kSignals) signal(sig, SIG_DFL);
  for (int& fd : g_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  g_delivered = 0;
}
