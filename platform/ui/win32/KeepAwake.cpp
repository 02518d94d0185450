// Staying awake on Windows: the thread's execution state asks the system to
// keep the display on and not to sleep while a show runs. A screen-saver
// show lets the system's power saving go on as for any screen saver.
#include "platform/ui/KeepAwake.h"

#include <windows.h>

#include "platform/ui/win32/Win32Support.h"

namespace {
bool g_awake = false;
bool g_displayHeld = true;  // false while a screen-saver show runs

void Apply() {
  const bool hold = g_awake && g_displayHeld;
  SetThreadExecutionState(hold ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED
                               : ES_CONTINUOUS);
}
}  // namespace

void KeepAwake(bool on) {
  if (on == g_awake) return;
  g_awake = on;
  Apply();
}

void ui_win32::HoldDisplayOn(bool hold) {
  if (hold == g_displayHeld) return;
  g_displayHeld = hold;
  Apply();
}
