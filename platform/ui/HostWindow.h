// A show drawn inside a window another program owns (a screen saver such as
// xscreensaver hands its modules one): the show window becomes a child of it
// at its size, takes no input (the host decides when the show ends) and shows
// no cursor. The host window going away ends the process with a message.
#pragma once
#include <string>

// Checks that the window exists (root: the display's root window) and fixes
// the screen size to its size in device pixels. On failure the message says
// why and nothing is changed.
bool AttachHostWindow(bool root, unsigned long window, std::string& error);
// The window attached, 0 when the show has a window of its own.
unsigned long HostWindowId();
