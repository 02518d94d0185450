// The X server's screen-saver extension: suspended while a screen-saver show
// runs. Without the extension at build time, or without an X display, this
// does nothing.
#include <QGuiApplication>

#include "platform/ui/QtSupport.h"

#ifdef KORVANI_HAVE_XSS
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <QtGui/qguiapplication_platform.h>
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
#endif

// While a screen-saver show runs, the X server's own screen saver waits.
void ui_qt::SuspendXScreenSaver(bool running) {
#ifdef KORVANI_HAVE_XSS
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* dpy = x11 ? x11->display() : nullptr;
  if (!dpy) return;
  int ev = 0, err = 0;
  if (!XScreenSaverQueryExtension(dpy, &ev, &err)) return;
  XScreenSaverSuspend(dpy, running ? 1 : 0);
  XFlush(dpy);
#else
  (void)running;
#endif
}
