// The monitors of the display in device pixels of the whole screen. An X
// server reports them twice, through RandR and through Xinerama (a nested
// server or an old driver reports heads through Xinerama only, and the
// toolkit lists RandR monitors alone), and the show chooses between them.
#pragma once
#include <vector>

#include "platform/raster/Rect.h"

struct TMonitor {
  TRect Bounds;
  bool Primary = false;
  bool operator==(const TMonitor&) const = default;
};

// The monitors to cover, from the two reports: the one with more heads wins
// (RandR on a tie). Monitors are clipped to the screen (when one is given)
// and empty ones dropped; mirrored monitors (the same rectangle twice) count
// once. Exactly one comes out primary: the one marked so, else the first.
std::vector<TMonitor> ChooseMonitors(const std::vector<TMonitor>& randr,
                                     const std::vector<TMonitor>& xinerama, const TRect& screen);

// The primary monitor's rectangle; the whole screen when the list is empty.
TRect PrimaryMonitorBounds(const std::vector<TMonitor>& monitors, const TRect& screen);

// The monitors a screen saver covers in black besides the show window's:
// all but the primary, leaving out those lying wholly inside it.
std::vector<TRect> CoverRects(const std::vector<TMonitor>& monitors);
// The same beside a show window found at SHOWN: when that is another
// monitor than the primary (a compositor put it there), that monitor is the
// one left uncovered.
std::vector<TRect> CoverRects(const std::vector<TMonitor>& monitors, const TRect& shown);

// The primary monitor in device pixels, read once: of the display system's
// own list (DesktopSystem.h), else the toolkit's primary screen.
TRect PrimaryMonitor();
