// The one table of display systems; a new one (its folder beside x11/) adds
// its entry here.
#include <QGuiApplication>

#include "platform/ui/DesktopSystem.h"
#include "platform/ui/x11/X11Desktop.h"
#ifdef KORVANI_HAVE_WAYLAND
#include "platform/ui/wayland/WaylandSupport.h"
#endif

namespace {

constexpr const TDesktopSystem* kSystems[] = {
    &kX11Desktop,
#ifdef KORVANI_HAVE_WAYLAND
    &kWaylandDesktop,
#endif
};

void HoldNothing(bool) {}
constexpr TDesktopSystem kOtherSystem{"", HoldNothing, nullptr, nullptr};

}  // namespace

const TDesktopSystem& DesktopSystem() {
  // Before the toolkit is up there is no system to ask; nothing is kept then.
  if (!qApp) return kOtherSystem;
  static const TDesktopSystem& chosen = []() -> const TDesktopSystem& {
    const QString platform = QGuiApplication::platformName();
    for (const TDesktopSystem* s : kSystems)
      if (platform == QLatin1String(s->Platform)) return *s;
    return kOtherSystem;
  }();
  return chosen;
}
