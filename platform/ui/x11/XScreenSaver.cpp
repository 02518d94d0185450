// The X server's own screen saver and display power saving, held off while a
// show runs. The hold goes through Qt's own connection: the server ends a
// client's screen-saver suspension when the client goes, so a killed show
// never leaves the screen saver off. Display power saving is switched off by
// hand only on servers whose suspension does not cover it (screen-saver
// extension older than 1.1), and back on at the end. Without the extensions
// at build time, or without an X display, this does nothing.
#include <QGuiApplication>

#include "platform/ui/x11/X11Desktop.h"

#ifdef KORVANI_HAVE_XSS
#include <QtGui/qguiapplication_platform.h>
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
// Xlib's macros collide with Qt and our names.
#undef None
#undef Bool
#undef Status
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef CursorShape
#undef Expose

namespace {

bool g_dpmsSwitchedOff = false;

Display* QtDisplay() {
  if (!qApp) return nullptr;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}

}  // namespace
#endif

void HoldXScreenSaver(bool hold) {
#ifdef KORVANI_HAVE_XSS
  Display* dpy = QtDisplay();
  if (!dpy) return;
  int ev = 0, err = 0, major = 0, minor = 0;
  const bool suspend = XScreenSaverQueryExtension(dpy, &ev, &err) &&
                       XScreenSaverQueryVersion(dpy, &major, &minor) &&
                       (major > 1 || (major == 1 && minor >= 1));
  if (suspend) XScreenSaverSuspend(dpy, hold ? 1 : 0);
  if (hold) XResetScreenSaver(dpy);  // a screen already blanked comes back
  if (DPMSQueryExtension(dpy, &ev, &err) && DPMSCapable(dpy)) {
    CARD16 level = 0;
    BOOL on = 0;
    DPMSInfo(dpy, &level, &on);
    if (hold && on) {
      DPMSForceLevel(dpy, DPMSModeOn);
      if (!suspend) {
        DPMSDisable(dpy);
        g_dpmsSwitchedOff = true;
      }
    } else if (!hold && g_dpmsSwitchedOff) {
      DPMSEnable(dpy);
      g_dpmsSwitchedOff = false;
    }
  }
  XFlush(dpy);
#else
  (void)hold;
#endif
}
