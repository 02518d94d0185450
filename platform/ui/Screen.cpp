// The screen's metrics every backend shares: the primary monitor's place
// and size (PrimaryMonitor is the backend's), or the size tests and tools
// fix.
#include "platform/ui/Screen.h"

#include "platform/ui/Monitors.h"

namespace {
int32_t g_screenW = 0, g_screenH = 0;
}  // namespace

int32_t ScreenWidthPixels() {
  if (g_screenW > 0) return g_screenW;
  const TRect m = PrimaryMonitor();
  return m.Right - m.Left;
}

int32_t ScreenHeightPixels() {
  if (g_screenH > 0) return g_screenH;
  const TRect m = PrimaryMonitor();
  return m.Bottom - m.Top;
}

int32_t ScreenLeftPixels() { return g_screenW > 0 ? 0 : PrimaryMonitor().Left; }

int32_t ScreenTopPixels() { return g_screenH > 0 ? 0 : PrimaryMonitor().Top; }

void SetScreenSizeOverride(int32_t w, int32_t h) {
  g_screenW = w;
  g_screenH = h;
}
