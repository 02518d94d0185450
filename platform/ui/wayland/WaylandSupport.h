// A Wayland compositor's part of the desktop: idle held off on the show's
// own surfaces while a show runs, the pointer blanked over them; the
// monitors are Qt's screens.
#pragma once

#include "platform/ui/DesktopSystem.h"

class QWindow;
struct wl_display;
struct wl_event_queue;
struct wl_surface;

namespace ui_wayland {

// Qt's connection to the compositor and a window's surface, or null when the
// program does not run on Wayland or the window has no surface yet.
wl_display* Display();
wl_surface* Surface(QWindow* w);

// A round trip on an event queue of ours, on the thread Qt handles its
// Wayland events on.
void RoundTrip(wl_display* display, wl_event_queue* queue);

// While held, every surface of ours that is or comes on screen carries an
// idle inhibitor, so the compositor neither blanks nor locks for idleness
// while it shows; releasing destroys them all. Does nothing where the
// compositor lacks the protocol.
void HoldIdle(bool hold);

// While blank, every entry of the pointer into a window of ours sets no
// cursor image, pointer devices plugged in later included.
void BlankPointer(bool blank);

// A client learns where the pointer is only from its entries and motion over
// its own windows: never at a show's start.
bool PointerPositionKnown();

}  // namespace ui_wayland

inline constexpr TDesktopSystem kWaylandDesktop{"wayland",
                                                ui_wayland::HoldIdle,
                                                nullptr,
                                                nullptr,
                                                ui_wayland::PointerPositionKnown,
                                                ui_wayland::BlankPointer,
                                                true};
