// The pointer blanked by the compositor over the program's windows. Qt sends
// no cursor when the pointer enters a window while a blank cursor set
// earlier is in force (set before that entry, or before the pointer device
// was there at all), so the compositor's own arrow would stay over the show.
// Here each seat's pointer has a second pointer object of ours, on an event
// queue of its own, that hears every entry with its serial and sets no
// image for it. Our queue is read whenever Qt hears the pointer.
#include <wayland-client.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/ui/wayland/WaylandSupport.h"

namespace {

struct TSeat {
  wl_seat* seat = nullptr;
  wl_pointer* pointer = nullptr;
};

struct TBlankPointer {
  bool blank = false;
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
  std::vector<std::unique_ptr<TSeat>> seats;
};

TBlankPointer& State() {
  static TBlankPointer state;
  return state;
}

void OnEnter(void*, wl_pointer* pointer, uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t) {
  if (State().blank) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}
void OnLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void OnMotion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void OnButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void OnFrame(void*, wl_pointer*) {}
void OnAxisSource(void*, wl_pointer*, uint32_t) {}
void OnAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void OnAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void OnAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener kPointerListener = {
    OnEnter, OnLeave,      OnMotion,   OnButton,       OnAxis,
    OnFrame, OnAxisSource, OnAxisStop, OnAxisDiscrete, OnAxisValue120};

void ReleasePointer(TSeat& s) {
  if (!s.pointer) return;
  if (wl_pointer_get_version(s.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
    wl_pointer_release(s.pointer);
  else
    wl_pointer_destroy(s.pointer);
  s.pointer = nullptr;
}

// A pointer device plugged in or out: the seat's pointer comes or goes.
void OnCapabilities(void* data, wl_seat* seat, uint32_t caps) {
  auto* s = static_cast<TSeat*>(data);
  const bool has = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (has && !s->pointer) {
    s->pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(s->pointer, &kPointerListener, s);
  } else if (!has) {
    ReleasePointer(*s);
  }
}
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {OnCapabilities, OnSeatName};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  if (std::strcmp(interface, wl_seat_interface.name) != 0) return;
  auto& state = *static_cast<TBlankPointer*>(data);
  auto s = std::make_unique<TSeat>();
  s->seat = static_cast<wl_seat*>(
      wl_registry_bind(registry, name, &wl_seat_interface, std::min<uint32_t>(version, 5)));
  wl_seat_add_listener(s->seat, &kSeatListener, s.get());
  state.seats.push_back(std::move(s));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void Start(TBlankPointer& state) {
  state.display = ui_wayland::Display();
  if (!state.display) return;
  state.queue = wl_display_create_queue(state.display);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(state.display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), state.queue);
  state.registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  wl_registry_add_listener(state.registry, &kRegistryListener, &state);
  // The seats, then their pointers, then an entry into a window already
  // under the pointer.
  for (int i = 0; i < 3; ++i) ui_wayland::RoundTrip(state.display, state.queue);
}

void Stop(TBlankPointer& state) {
  for (auto& s : state.seats) {
    ReleasePointer(*s);
    if (wl_seat_get_version(s->seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
      wl_seat_release(s->seat);
    else
      wl_seat_destroy(s->seat);
  }
  state.seats.clear();
  if (state.registry) wl_registry_destroy(state.registry);
  state.registry = nullptr;
  if (state.display) wl_display_flush(state.display);
  if (state.queue) wl_event_queue_destroy(state.queue);
  state.queue = nullptr;
}

// Qt heard the pointer: ours has heard it too. An entry waits for the
// compositor's answer, since its event for our pointer may still be on the
// way; motion only takes what has come.
class TPointerWatch : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    TBlankPointer& state = State();
    if (!state.queue || !obj->isWindowType()) return false;
    if (ev->type() == QEvent::Enter)
      ui_wayland::RoundTrip(state.display, state.queue);
    else if (ev->type() == QEvent::MouseMove)
      wl_display_dispatch_queue_pending(state.display, state.queue);
    return false;
  }
};

}  // namespace

void ui_wayland::BlankPointer(bool blank) {
  TBlankPointer& state = State();
  if (blank == state.blank || !qApp) return;
  state.blank = blank;
  static TPointerWatch* watch = nullptr;
  if (blank) {
    Start(state);
    if (!watch) {
      watch = new TPointerWatch();
      qApp->installEventFilter(watch);
    }
    return;
  }
  if (watch) {
    qApp->removeEventFilter(watch);
    delete watch;
    watch = nullptr;
  }
  Stop(state);
}

bool ui_wayland::PointerPositionKnown() { return false; }
