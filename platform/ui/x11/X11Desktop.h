// The X server's part of the desktop: its screen saver and display power
// saving held off (XScreenSaver.cpp), its monitors from RandR and Xinerama
// (XMonitors.cpp), the display's colour profile (XColourProfile.cpp).
#pragma once
#include <vector>

#include "platform/ui/DesktopSystem.h"

void HoldXScreenSaver(bool hold);
// Asks the X server (the DISPLAY the program runs on); empty when there is
// no X server or neither extension answers.
std::vector<TMonitor> QueryXMonitors();
// The _ICC_PROFILE property of the root window, which colour managers set
// for the first monitor; empty when unset.
std::vector<uint8_t> XDisplayColourProfile();
// False on XWayland, whose pointer is where it last left an X window until
// the compositor brings it into one again.
bool XPointerPositionKnown();
// True on XWayland, where the compositor keeps the focus its own.
bool XFocusIsTheCompositors();

inline constexpr TDesktopSystem kX11Desktop{"xcb",
                                            HoldXScreenSaver,
                                            QueryXMonitors,
                                            XDisplayColourProfile,
                                            XPointerPositionKnown,
                                            nullptr,
                                            false,
                                            XFocusIsTheCompositors};
