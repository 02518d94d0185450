// The recorded screen-saver flags and the hook that tells the UI layer.
#include "platform/os/ScreenSaverFlags.h"

#include <utility>

namespace {

bool g_running = false;
bool g_fastTaskSwitch = false;

// Built on first use, so a call made while other files' globals are still being set up finds a
// ready vector.
std::vector<TSystemParametersCall>& Log() {
  static std::vector<TSystemParametersCall> log;
  return log;
}

std::function<void(bool)>& RunningHook() {
  static std::function<void(bool)> hook;
  return hook;
}

}  // namespace

bool SystemParametersInfo(uint32_t action, uint32_t param, void* /*pv*/, uint32_t winIni) {
  // Logged before the action is looked at, so refused actions appear in the log too.
  Log().push_back(TSystemParametersCall{action, param, winIni});
  switch (action) {
    case SPI_SETFASTTASKSWITCH:
      g_fastTaskSwitch = param != 0;
      return true;
    case SPI_SETSCREENSAVERRUNNING: {
      const bool running = param != 0;
      const bool changed = running != g_running;
      // Stored before the hook runs, so a hook that reads ScreenSaverRunningFlag() sees the new
      // value. Params 1 then 2 call it once: both mean true.
      g_running = running;
      if (changed && RunningHook()) RunningHook()(running);
      return true;
    }
    default:
      return false;
  }
}

bool ScreenSaverRunningFlag() { return g_running; }

bool FastTaskSwitchFlag() { return g_fastTaskSwitch; }

const std::vector<TSystemParametersCall>& SystemParametersLog() { return Log(); }

void ClearSystemParametersLog() { Log().clear(); }

// Replaces the earlier hook; an empty one turns the calls off. The current value is not reported
// here, only later changes.
void SetScreenSaverRunningHook(std::function<void(bool running)> hook) {
  RunningHook() = std::move(hook);
}
