// Monitor lists from RandR 1.5 monitors and from Xinerama heads, asked on a
// connection of our own so the answer does not depend on how Qt was built.
#include <vector>

#include "platform/ui/x11/X11Desktop.h"

#ifdef KORVANI_HAVE_XMONITORS
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#endif

// Asks RandR and then Xinerama for the monitors and lets ChooseMonitors settle on one list,
// clipped to the X screen. An extension that does not answer leaves its list empty, so the other
// decides. Each call opens and closes its own connection and keeps nothing, so a changed layout
// shows at the next call.
std::vector<TMonitor> QueryXMonitors() {
  std::vector<TMonitor> result;
#ifdef KORVANI_HAVE_XMONITORS
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return result;
  const int screen = DefaultScreen(dpy);
  const Window root = RootWindow(dpy, screen);
  const TRect whole{0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen)};
  std::vector<TMonitor> randr, xinerama;
  int ev = 0, err = 0, major = 0, minor = 0;
  // XRRGetMonitors came with RandR 1.5: a server at 1.4 is passed over here and Xinerama answers
  // alone.
  if (XRRQueryExtension(dpy, &ev, &err) && XRRQueryVersion(dpy, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int n = 0;
    if (XRRMonitorInfo* mons = XRRGetMonitors(dpy, root, True, &n)) {
      for (int i = 0; i < n; ++i)
        randr.push_back(TMonitor{
            TRect{mons[i].x, mons[i].y, mons[i].x + mons[i].width, mons[i].y + mons[i].height},
            mons[i].primary != 0});
      XRRFreeMonitors(mons);
    }
  }
  if (XineramaQueryExtension(dpy, &ev, &err) && XineramaIsActive(dpy)) {
    int n = 0;
    if (XineramaScreenInfo* heads = XineramaQueryScreens(dpy, &n)) {
      // Heads carry no primary flag; if this list is chosen, its first visible head becomes
      // primary.
      for (int i = 0; i < n; ++i)
        xinerama.push_back(
            TMonitor{TRect{heads[i].x_org, heads[i].y_org, heads[i].x_org + heads[i].width,
                           heads[i].y_org + heads[i].height},
                     false});
      XFree(heads);
    }
  }
  XCloseDisplay(dpy);
  result = ChooseMonitors(randr, xinerama, whole);
#endif
  return result;
}
