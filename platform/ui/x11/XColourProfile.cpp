// The display's colour profile as X colour managers publish it: the bytes of
// the _ICC_PROFILE property on the root window of the default screen, read
// through Qt's own connection. Without Xlib at build time, or without an X
// display, there is none.
#include <QGuiApplication>

#include "platform/ui/x11/X11Desktop.h"

#ifdef KORVANI_HAVE_XSS
#include <QtGui/qguiapplication_platform.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status
#endif

std::vector<uint8_t> XDisplayColourProfile() {
  std::vector<uint8_t> icc;
#ifdef KORVANI_HAVE_XSS
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* dpy = x11 ? x11->display() : nullptr;
  if (!dpy) return icc;
  const Atom property = XInternAtom(dpy, "_ICC_PROFILE", True);
  if (property == 0L) return icc;  // no client ever named it: unset
  // A profile is a few kilobytes; more than 16 MB is no profile.
  constexpr long kMaxLongs = (16L << 20) / 4;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), property, 0, kMaxLongs, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
      data && format == 8 && after == 0)
    icc.assign(data, data + count);
  if (data) XFree(data);
#endif
  return icc;
}
