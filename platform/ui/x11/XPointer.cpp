// Whether the X server knows where the pointer is. XWayland, an X server of a
// Wayland compositor, is told the pointer's position only while the pointer
// is over one of its windows; elsewhere it keeps the last one (at its start,
// the middle of the screen), and moves its pointer there, with a motion
// event, once the compositor brings the pointer over an X window again.
// There the compositor also owns the focus.
#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/x11/X11Desktop.h"

#ifdef KORVANI_HAVE_XSS
#include <QtGui/qguiapplication_platform.h>
#include <X11/Xlib.h>
#endif

namespace {

// Newer XWayland servers carry an extension of that name; older ones only
// name their monitors so.
bool OnXWayland() {
  if (!qApp) return false;
  for (const QScreen* s : QGuiApplication::screens())
    if (s->name().startsWith(QLatin1String("XWAYLAND"))) return true;
#ifdef KORVANI_HAVE_XSS
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (Display* dpy = x11 ? x11->display() : nullptr) {
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(dpy, "XWAYLAND", &opcode, &event, &error)) return true;
  }
#endif
  return false;
}

}  // namespace

bool XPointerPositionKnown() {
  static const bool known = !OnXWayland();
  return known;
}

bool XFocusIsTheCompositors() {
  static const bool compositors = OnXWayland();
  return compositors;
}
