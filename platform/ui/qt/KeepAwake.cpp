// Staying awake is the display system's own idle held off (the X server's
// screen saver, a Wayland compositor's idle for the show's surfaces) and the
// session bus's inhibition held, together.
#include "platform/ui/KeepAwake.h"

#include "platform/ui/DesktopSystem.h"
#include "platform/ui/SessionInhibit.h"
#include "platform/ui/qt/QtSupport.h"

namespace {
bool g_awake = false;
}  // namespace

void KeepAwake(bool on) {
  // Offscreen (tests, tools) there is no desktop to keep awake.
  if (on == g_awake || (on && ui_qt::Headless())) return;
  g_awake = on;
  DesktopSystem().HoldScreenSaver(on);
  if (on)
    StartSessionInhibit("A picture show is running");
  else
    StopSessionInhibit();
}
