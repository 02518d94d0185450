// The one unit that reads Qt's private native interface: Qt 6.4 hands out
// its Wayland display and a window's wl_surface only through it (the build
// checks that its header is there).
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include <QGuiApplication>
#include <QWindow>

#include "platform/ui/wayland/WaylandSupport.h"

namespace {
QPlatformNativeInterface* Native() {
  if (QGuiApplication::platformName() != QLatin1String("wayland")) return nullptr;
  return QGuiApplication::platformNativeInterface();
}
}  // namespace

wl_display* ui_wayland::Display() {
  QPlatformNativeInterface* n = Native();
  return n ? static_cast<wl_display*>(n->nativeResourceForIntegration("wl_display")) : nullptr;
}

wl_surface* ui_wayland::Surface(QWindow* w) {
  QPlatformNativeInterface* n = Native();
  if (!n || !w || !w->handle()) return nullptr;
  return static_cast<wl_surface*>(n->nativeResourceForWindow("surface", w));
}

void ui_wayland::RoundTrip(wl_display* display, wl_event_queue* queue) {
  wl_display_roundtrip_queue(display, queue);
  // Our reads may have taken Qt's events off the connection too; Qt's
  // reading thread would not hear of them, so they are handled here, on the
  // thread Qt handles them on.
  wl_display_dispatch_pending(display);
}
