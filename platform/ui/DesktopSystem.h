// What the display system around the show (an X server, a Wayland
// compositor) does beyond the toolkit: its own screen saver held off while a
// show runs, and its own list of monitors. Each system the program knows has
// one entry in the table of platform/ui/qt/DesktopSystems.cpp, chosen once by
// the system the toolkit runs on; any other gets the entry that holds nothing
// and leaves the monitors to the toolkit's screens.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/ui/Monitors.h"

struct TDesktopSystem {
  const char* Platform;                 // the toolkit's name for the system ("xcb")
  void (*HoldScreenSaver)(bool hold);   // true when a show starts, false at its end
  std::vector<TMonitor> (*Monitors)();  // nullptr: the toolkit's screens are the monitors
  // The ICC profile of the display, where the system publishes one; nullptr
  // or empty: pictures are shown in sRGB.
  std::vector<uint8_t> (*DisplayColourProfile)() = nullptr;
  // Whether the pointer's position the system reports is where the pointer
  // is; nullptr: always. A system that learns it only once the pointer
  // enters one of its windows (XWayland) says false.
  bool (*PointerPositionKnown)() = nullptr;
  // Called as the pointer is blanked over the program's windows and shown
  // again, where the toolkit's blank cursor needs help; nullptr: none.
  void (*BlankPointer)(bool blank) = nullptr;
  // Whether the pointer's entry into a window of ours tells where it is now,
  // with no motion to follow (a Wayland compositor's); XWayland's entries
  // carry the place where the pointer last left an X window.
  bool EntryIsMotion = false;
  // Whether the compositor alone decides which window has the keys, and a
  // focus taken behind its back (XWayland's) sends them to a window it does
  // not show as focused; nullptr: no.
  bool (*FocusIsTheCompositors)() = nullptr;
};

const TDesktopSystem& DesktopSystem();
