// pointer X Y: moves the X pointer to (X, Y) on the root window and waits
// until the server has done it.
// pointer --grabs-free: succeeds when nobody holds a keyboard or pointer grab
// (a screen saver must not take either).
// pointer --take-focus SECONDS: another program taking the keyboard focus: a
// small window of its own in the bottom-right corner, away from the pointer,
// mapped and given the focus, kept for SECONDS. xdotool's own mousemove does not move the
// pointer of every Xvfb build; a warp always does and sends the motion events
// a real mouse would.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

static int TakeFocus(Display* d, int seconds) {
  const int screen = DefaultScreen(d);
  const Window w =
      XCreateSimpleWindow(d, RootWindow(d, screen), DisplayWidth(d, screen) - 60,
                          DisplayHeight(d, screen) - 60, 50, 50, 0, 0, WhitePixel(d, screen));
  XStoreName(d, w, "another program");
  XSelectInput(d, w, StructureNotifyMask | FocusChangeMask);
  XMapRaised(d, w);
  for (XEvent e;;) {
    XNextEvent(d, &e);
    if (e.type == MapNotify) break;
  }
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XSync(d, False);
  std::printf("focused\n");
  std::fflush(stdout);
  sleep(static_cast<unsigned>(seconds));
  XDestroyWindow(d, w);
  XSync(d, False);
  return 0;
}

static int GrabsFree(Display* d) {
  const Window root = DefaultRootWindow(d);
  const int k = XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  if (k == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
  const int p = XGrabPointer(d, root, False, 0, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
  if (p == GrabSuccess) XUngrabPointer(d, CurrentTime);
  XSync(d, False);
  if (k != GrabSuccess) std::fprintf(stderr, "pointer: the keyboard is grabbed\n");
  if (p != GrabSuccess) std::fprintf(stderr, "pointer: the pointer is grabbed\n");
  return k == GrabSuccess && p == GrabSuccess ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--grabs-free") {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    const int r = GrabsFree(d);
    XCloseDisplay(d);
    return r;
  }
  if (argc == 3 && std::string(argv[1]) == "--take-focus") {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    const int r = TakeFocus(d, std::atoi(argv[2]));
    XCloseDisplay(d);
    return r;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: pointer X Y\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "pointer: no display\n");
    return 1;
  }
  XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, std::atoi(argv[1]), std::atoi(argv[2]));
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
