// The black cover windows of a screen-saver show, one per monitor besides
// the show window's, and the show window itself above every other
// program's windows. Their input goes
// through the application filter like the show window's, so a mouse move,
// key or button on any monitor ends the show. The system hears that a
// screen saver runs, and its own power saving keeps its say meanwhile.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/ui/win32/Win32Support.h"

namespace {

constexpr wchar_t kCoverClass[] = L"KorvaniCover";
std::vector<HWND> g_covers;
bool g_running = false;

LRESULT CALLBACK CoverProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETCURSOR:
      if (ui_win32::CursorBlank() && LOWORD(lParam) == HTCLIENT) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    default:
      break;
  }
  return DefWindowProcW(w, message, wParam, lParam);
}

void RegisterCoverClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = CoverProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kCoverClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

bool ui_win32::IsCoverWindow(HWND w) {
  return w && std::find(g_covers.begin(), g_covers.end(), w) != g_covers.end();
}

namespace {
// One cover on each monitor of the list as it is now.
void CoverMonitors() {
  for (HWND w : g_covers) DestroyWindow(w);
  g_covers.clear();
  if (!g_running) return;
  RegisterCoverClass();
  for (const TRect& r : CoverRects(ui_win32::DisplayMonitors())) {
    const HWND w = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kCoverClass,
                                   L"", WS_POPUP, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top,
                                   nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!w) continue;
    ShowWindow(w, SW_SHOWNOACTIVATE);
    g_covers.push_back(w);
  }
}
}  // namespace

void ui_win32::ScreenSaverRunning(bool running) {
  if (running == g_running) return;
  g_running = running;
  BOOL previous = FALSE;
  SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, running ? TRUE : FALSE, &previous, 0);
  HoldDisplayOn(!running);
  // The show window stays above every other program's windows meanwhile,
  // always-on-top ones too; its own dialogs, on top and owned by it, above it.
  const TForm* main = Application ? Application->MainForm() : nullptr;
  if (const HWND show = main ? WindowIfAny(*main) : nullptr)
    SetWindowPos(show, running ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  CoverMonitors();
}

// A monitor that comes or goes while the show runs is covered or released.
void ui_win32::MonitorsChanged() { CoverMonitors(); }
