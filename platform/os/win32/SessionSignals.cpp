// The console's end events on Windows (Ctrl+C, Ctrl+Break, the console
// closed, the user signing off, the system shutting down) stand for the
// session-end signals. The handler runs on a thread of the system's own and
// only records the event; the show's event loop, which hears of a session
// end from its own window messages, asks here too. There is no pipe.
#include "platform/os/SessionSignals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> g_installed{false};
std::atomic<int> g_waiting{0};
std::atomic<bool> g_signalled{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const int sig = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
  // Asked twice: whoever asks again does not want to wait.
  if (g_signalled.exchange(true)) return FALSE;
  g_waiting = sig;
  return TRUE;
}

}  // namespace

int InstallSessionEndSignals() {
  if (!g_installed.exchange(true)) SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  return -1;
}

int TakeSessionEndSignal() { return g_waiting.exchange(0); }

bool SessionEndSignalled() { return g_signalled.load(); }

void ResetSessionEndSignals() {
  if (g_installed.exchange(false)) SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  g_waiting = 0;
  g_signalled = false;
}
