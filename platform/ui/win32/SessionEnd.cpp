// The session's end on Windows: WM_QUERYENDSESSION and WM_ENDSESSION at the
// hidden window (the system ends the process once WM_ENDSESSION returns, so
// the show's close runs inside it), and the console's end events, which
// platform/os records and a timer of the hidden window looks at.
#include "platform/ui/SessionEnd.h"

#include <windows.h>

#include <chrono>
#include <cstdlib>

#include "platform/os/SessionSignals.h"
#include "platform/ui/Forms.h"
#include "platform/ui/SessionEndHandlers.h"
#include "platform/ui/win32/Win32Support.h"

namespace {

constexpr UINT kPollMs = 200;
constexpr auto kEndSessionWait = std::chrono::seconds(4);

void RunAtExit() { RunSessionExitHandler(); }

}  // namespace

void WatchSessionEnd(std::function<void()> onSignal, std::function<void()> atExit) {
  static const bool registered = std::atexit(RunAtExit) == 0;
  (void)registered;
  HoldSessionEndHandlers(std::move(onSignal), std::move(atExit));
  InstallSessionEndSignals();
  SetTimer(ui_win32::HubWindow(), ui_win32::kSessionPollTimer, kPollMs, nullptr);
}

void StopWatchingSessionEnd() {
  DropSessionEndHandlers();
  KillTimer(ui_win32::HubWindow(), ui_win32::kSessionPollTimer);
}

LRESULT ui_win32::SessionMessage(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION: {
      if (!wParam) return 0;
      RunSessionEndSignal();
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
    case WM_TIMER:
      RunSessionEndSignalsTaken();
      return 0;
    default:
      return 0;
  }
}
