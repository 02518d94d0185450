// A show inside another program's window is an X11 matter; on Windows the
// preview window (/p) gets no show at all.
#include "platform/ui/HostWindow.h"

bool AttachHostWindow(bool, unsigned long, std::string& error) {
  error = "a show inside another program's window needs an X11 display";
  return false;
}

unsigned long HostWindowId() { return 0; }
