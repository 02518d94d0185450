// The session's end on Windows: WM_QUERYENDSESSION and WM_ENDSESSION at the
// hidden window (the system ends the process once WM_ENDSESSION returns, so
// the show's close runs inside it), and the console's end events, which
// platform/os records and a timer of the hidden window looks at.
#include "platform/ui/SessionEnd.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/os/SessionSignals.h"
#include "platform/ui/Forms.h"
#include "platform/ui/win32/Win32Support.h"

namespace {

std::function<void()> g_onSignal;
std::function<void()> g_atExit;
constexpr UINT kPollMs = 200;
constexpr auto kEndSessionWait = std::chrono::seconds(4);

void RunAtExit() {
  auto f = std::move(g_atExit);
  g_atExit = nullptr;
  if (!f) return;
  try {
    f();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvani: %s\n", e.what());
  } catch (...) {
  }
}

}  // namespace

void WatchSessionEnd(std::function<void()> onSignal, std::function<void()> atExit) {
  static const bool registered = std::atexit(RunAtExit) == 0;
  (void)registered;
  g_onSignal = std::move(onSignal);
  g_atExit = std::move(atExit);
  InstallSessionEndSignals();
  SetTimer(ui_win32::HubWindow(), ui_win32::kSessionPollTimer, kPollMs, nullptr);
}

void StopWatchingSessionEnd() {
  g_onSignal = nullptr;
  g_atExit = nullptr;
  KillTimer(ui_win32::HubWindow(), ui_win32::kSessionPollTimer);
}

LRESULT ui_win32::SessionMessage(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION: {
      if (!wParam) return 0;
      Dispatch(g_onSignal);
      // The system ends the process once this returns: the show's close
      // runs now, for a few seconds at most, and what it would have written
      // is written when it has not come by then.
      const auto until = std::chrono::steady_clock::now() + kEndSessionWait;
      while (Application && !Application->Terminated() &&
             std::chrono::steady_clock::now() < until) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Application->ProcessMessages();
      }
      RunAtExit();
      return 0;
    }
    case WM_TIMER: {
      bool any = false;
      while (TakeSessionEndSignal() != 0) any = true;
      if (any) Dispatch(g_onSignal);
      return 0;
    }
    default:
      return 0;
  }
}
