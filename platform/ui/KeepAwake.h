// While a show runs, in every mode, the display stays on: the X server's own
// screen saver and its display power saving wait, and the desktop's idle
// action is inhibited on the session bus when the bus offers it.
#pragma once

// true when the show starts, false when it ends; repeated calls with the
// same value do nothing.
void KeepAwake(bool on);
