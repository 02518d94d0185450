// Windows is the one desktop system of this backend: its monitors are the
// system's own list; its screen saver is this program, so there is nothing
// of its own to hold off beside the execution state.
#include "platform/ui/DesktopSystem.h"
#include "platform/ui/win32/Win32Support.h"

namespace {
void HoldNothing(bool) {}
constexpr TDesktopSystem kWindows{"windows", HoldNothing, ui_win32::DisplayMonitors, nullptr};
}  // namespace

const TDesktopSystem& DesktopSystem() { return kWindows; }
