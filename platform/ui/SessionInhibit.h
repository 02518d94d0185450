// While a show runs, the desktop under it must not blank or lock for being
// idle: the show holds an inhibition on the session bus, through the desktop
// portal where it answers, else through org.freedesktop.ScreenSaver. The bus
// is spoken to on a thread of its own, so an absent or hanging bus never
// delays the show; each call has a timeout.
#pragma once
#include <string>

// Asks for the inhibition in the background (once; later calls do nothing
// until it is released).
void StartSessionInhibit(const std::string& reason);
// Releases it at once: waits at most about a second for the bus.
void StopSessionInhibit();
// The bus did not answer in time: the thread talking to it is still blocked
// inside the bus library, so the process should leave with _exit once its own
// work is done rather than wait for the library's clean-up.
bool SessionInhibitStuck();
