// The screen and the cursor on Windows: the primary monitor, the design's
// lengths at the screen's dots per inch, the pointer's position, the
// monitors, and the pointer blanked while the display counter is below 0.
#include <windows.h>

#include <cmath>

#include "platform/ui/Forms.h"
#include "platform/ui/Monitors.h"
#include "platform/ui/win32/Win32Support.h"

namespace {
bool g_cursorBlank = false;
}  // namespace

double ui_win32::ScaleFactor() {
  static const double factor = [] {
    HDC dc = GetDC(nullptr);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi / 96.0 : 1.0;
  }();
  return factor;
}

int32_t ScaledPixels(int32_t designPixels) {
  return static_cast<int32_t>(std::lround(designPixels * ui_win32::ScaleFactor()));
}

TPoint CursorPos() {
  POINT p{0, 0};
  GetCursorPos(&p);
  return TPoint{p.x, p.y};
}

bool CursorPosKnown() { return true; }

std::vector<TMonitor> ui_win32::DisplayMonitors() {
  std::vector<TMonitor> list;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR m, HDC, LPRECT, LPARAM p) -> BOOL {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (GetMonitorInfoW(m, &info)) {
          const RECT& r = info.rcMonitor;
          reinterpret_cast<std::vector<TMonitor>*>(p)->push_back(TMonitor{
              TRect{r.left, r.top, r.right, r.bottom}, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&list));
  return ChooseMonitors(list, {}, TRect{});
}

TRect PrimaryMonitor() {
  static const TRect primary = [] {
    const TRect fallback{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return PrimaryMonitorBounds(ui_win32::DisplayMonitors(), fallback);
  }();
  return primary;
}

void ui_win32::ApplyCursorVisibility(bool visible) {
  if (visible == !g_cursorBlank) return;
  g_cursorBlank = !visible;
  // The window under the pointer asks again (WM_SETCURSOR) at its next move;
  // this one changes it now.
  POINT p;
  if (GetCursorPos(&p) && FormOfWindow(WindowFromPoint(p)))
    SetCursor(visible ? LoadCursorW(nullptr, IDC_ARROW) : nullptr);
}

bool ui_win32::CursorBlank() { return g_cursorBlank; }

// A tool's bitmaps are drawn by the program's own code and GDI alone:
// nothing of the display reaches them.
void UseNoDisplay() {}
