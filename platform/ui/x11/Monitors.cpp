// Monitor lists from RandR 1.5 monitors and from Xinerama heads, asked on a
// connection of our own so the answer does not depend on how Qt was built.
#include "platform/ui/Monitors.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdlib>

#ifdef KORVANI_HAVE_XMONITORS
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#endif

namespace {

// Boils two raw monitor lists down to one list of distinct, visible rectangles with a single
// primary, and works out from such a list where the primary lies and which other areas need a
// cover. QueryMonitors gathers both lists from the X server and passes them to ChooseMonitors;
// PrimaryMonitor picks from that result and keeps its first answer for the life of the process.
// Right and Bottom lie one past the last pixel, so Right minus Left is the width.
bool Empty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

TRect Intersect(const TRect& a, const TRect& b) {
  return TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
               std::min(a.Bottom, b.Bottom)};
}

bool Inside(const TRect& inner, const TRect& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

}  // namespace

// The longer list wins and a tie goes to `randr`. An empty `screen` turns clipping off. A result
// that is not empty has exactly one primary.
std::vector<TMonitor> ChooseMonitors(const std::vector<TMonitor>& randr,
                                     const std::vector<TMonitor>& xinerama, const TRect& screen) {
  const std::vector<TMonitor>& from = xinerama.size() > randr.size() ? xinerama : randr;
  std::vector<TMonitor> out;
  for (TMonitor m : from) {
    if (!Empty(screen)) m.Bounds = Intersect(m.Bounds, screen);
    if (Empty(m.Bounds)) continue;
    // Bounds are compared after clipping, so outputs that become equal only once cut to the screen
    // still merge, and the merged entry is primary if either was.
    auto same = std::find_if(out.begin(), out.end(),
                             [&](const TMonitor& o) { return o.Bounds == m.Bounds; });
    if (same != out.end()) {
      same->Primary = same->Primary || m.Primary;
      continue;
    }
    out.push_back(m);
  }
  auto primary = std::find_if(out.begin(), out.end(), [](const TMonitor& m) { return m.Primary; });
  if (primary == out.end() && !out.empty()) primary = out.begin();
  // With several flagged monitors only the first keeps its flag.
  for (auto it = out.begin(); it != out.end(); ++it) it->Primary = it == primary;
  return out;
}

TRect PrimaryMonitorBounds(const std::vector<TMonitor>& monitors, const TRect& screen) {
  for (const TMonitor& m : monitors)
    if (m.Primary) return m.Bounds;
  return screen;
}

std::vector<TRect> CoverRects(const std::vector<TMonitor>& monitors) {
  const TRect primary = PrimaryMonitorBounds(monitors, TRect{});
  std::vector<TRect> out;
  // A smaller mirror within the primary gets no cover, which would lie over the primary's own
  // picture: 1280x720 at 0,0 inside 1920x1080 is skipped.
  for (const TMonitor& m : monitors)
    if (!m.Primary && !Inside(m.Bounds, primary)) out.push_back(m.Bounds);
  return out;
}

std::vector<TMonitor> QueryMonitors() {
  std::vector<TMonitor> result;
#ifdef KORVANI_HAVE_XMONITORS
  // On another Qt platform the list stays empty, and PrimaryMonitor then uses its fallback.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return result;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return result;
  const int screen = DefaultScreen(dpy);
  const Window root = RootWindow(dpy, screen);
  const TRect whole{0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen)};
  std::vector<TMonitor> randr, xinerama;
  int ev = 0, err = 0, major = 0, minor = 0;
  if (XRRQueryExtension(dpy, &ev, &err) && XRRQueryVersion(dpy, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int n = 0;
    // True asks for active monitors only.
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

TRect PrimaryMonitor() {
  static const TRect primary = [] {
    QScreen* s = QGuiApplication::primaryScreen();
    TRect fallback{0, 0, 1024, 768};
    if (s) {
      const QRect g = s->geometry();
      const qreal r = s->devicePixelRatio();
      fallback = TRect{qRound(g.x() * r), qRound(g.y() * r), qRound((g.x() + g.width()) * r),
                       qRound((g.y() + g.height()) * r)};
    }
    // The fallback counts only when the query found no monitor.
    return PrimaryMonitorBounds(QueryMonitors(), fallback);
  }();
  return primary;
}
