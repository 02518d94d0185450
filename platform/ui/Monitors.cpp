// The choice among the monitor reports, plain rectangles: the same for
// every display system.
#include "platform/ui/Monitors.h"

#include <algorithm>

namespace {

// Reduces two monitor reports to one list of distinct, non-empty rectangles with a single primary,
// then works out which of them need a black cover. The cover functions rely on that single primary
// mark: it names the monitor left bare, and the second overload merely moves it on a copy.
bool Empty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// Rectangles that don't meet come out with Right <= Left or Bottom <= Top, which Empty catches.
TRect Intersect(const TRect& a, const TRect& b) {
  return TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
               std::min(a.Bottom, b.Bottom)};
}

bool Inside(const TRect& inner, const TRect& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

}  // namespace

std::vector<TMonitor> ChooseMonitors(const std::vector<TMonitor>& randr,
                                     const std::vector<TMonitor>& xinerama, const TRect& screen) {
  // Raw entries are counted, before clipping and merging, so mirrored heads count here too.
  const std::vector<TMonitor>& from = xinerama.size() > randr.size() ? xinerama : randr;
  std::vector<TMonitor> out;
  for (TMonitor m : from) {
    if (!Empty(screen)) m.Bounds = Intersect(m.Bounds, screen);
    if (Empty(m.Bounds)) continue;
    // Compared after clipping, so monitors differing only beyond the screen's edge also merge.
    auto same = std::find_if(out.begin(), out.end(),
                             [&](const TMonitor& o) { return o.Bounds == m.Bounds; });
    if (same != out.end()) {
      // The dropped twin may be the one marked primary.
      same->Primary = same->Primary || m.Primary;
      continue;
    }
    out.push_back(m);
  }
  auto primary = std::find_if(out.begin(), out.end(), [](const TMonitor& m) { return m.Primary; });
  if (primary == out.end() && !out.empty()) primary = out.begin();
  // If several were marked, only the first keeps it.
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
  // With a primary of 0,0–1920,1080, a monitor at 0,0–1280,720 is skipped, but one at
  // 0,0–2560,1440 is covered whole.
  for (const TMonitor& m : monitors)
    if (!m.Primary && !Inside(m.Bounds, primary)) out.push_back(m.Bounds);
  return out;
}

std::vector<TRect> CoverRects(const std::vector<TMonitor>& monitors, const TRect& shown) {
  const bool onOne = std::any_of(monitors.begin(), monitors.end(),
                                 [&](const TMonitor& m) { return m.Bounds == shown; });
  // Only an exact match counts; otherwise the primary stays uncovered.
  if (!onOne) return CoverRects(monitors);
  std::vector<TMonitor> moved = monitors;
  for (TMonitor& m : moved) m.Primary = m.Bounds == shown;
  return CoverRects(moved);
}
