// Idle held off by the compositor while a show runs: an inhibitor of the
// idle-inhibit protocol on each of the show's surfaces (the show window and
// the covers) once it is on screen, all destroyed at the end. The protocol's
// objects live on an event queue of their own on Qt's connection, so Qt's
// own dispatching never meets them; inhibitors have no events to read.
#include <wayland-client.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <cstring>
#include <map>

#include "idle-inhibit-client.h"
#include "platform/ui/wayland/WaylandSupport.h"

namespace {

struct TIdleHold {
  bool asked = false;  // the compositor's globals were read
  bool holding = false;
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  zwp_idle_inhibit_manager_v1* manager = nullptr;
  // By surface: a window shown again gets a new one.
  std::map<wl_surface*, zwp_idle_inhibitor_v1*> inhibitors;
};

TIdleHold& Hold() {
  static TIdleHold hold;
  return hold;
}

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t /*version*/) {
  if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) != 0) return;
  static_cast<TIdleHold*>(data)->manager = static_cast<zwp_idle_inhibit_manager_v1*>(
      wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// The compositor's inhibit manager, asked for once.
zwp_idle_inhibit_manager_v1* Manager() {
  TIdleHold& h = Hold();
  if (h.asked) return h.manager;
  h.asked = true;
  h.display = ui_wayland::Display();
  if (!h.display) return nullptr;
  h.queue = wl_display_create_queue(h.display);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(h.display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), h.queue);
  wl_registry* registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  wl_registry_add_listener(registry, &kRegistryListener, &h);
  ui_wayland::RoundTrip(h.display, h.queue);
  wl_registry_destroy(registry);
  return h.manager;
}

void HoldOn(QWindow* w) {
  TIdleHold& h = Hold();
  if (!h.holding || !w) return;
  wl_surface* surface = ui_wayland::Surface(w);
  if (!surface || h.inhibitors.count(surface) != 0 || !Manager()) return;
  h.inhibitors[surface] = zwp_idle_inhibit_manager_v1_create_inhibitor(h.manager, surface);
  wl_display_flush(h.display);
}

// Windows that come on screen while the hold lasts (a cover for a monitor
// plugged in, the show window itself when it maps after the show began).
class TExposeWatch : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() == QEvent::Expose && obj->isWindowType()) {
      auto* w = static_cast<QWindow*>(obj);
      if (w->isExposed()) HoldOn(w);
    }
    return false;
  }
};

}  // namespace

void ui_wayland::HoldIdle(bool hold) {
  TIdleHold& h = Hold();
  if (hold == h.holding) return;
  h.holding = hold;
  static TExposeWatch* watch = nullptr;
  if (hold) {
    if (!watch && qApp) {
      watch = new TExposeWatch();
      qApp->installEventFilter(watch);
    }
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (w->isExposed()) HoldOn(w);
    return;
  }
  if (watch) {
    qApp->removeEventFilter(watch);
    delete watch;
    watch = nullptr;
  }
  for (auto& [surface, inhibitor] : h.inhibitors) zwp_idle_inhibitor_v1_destroy(inhibitor);
  h.inhibitors.clear();
  if (h.display) wl_display_flush(h.display);
}
