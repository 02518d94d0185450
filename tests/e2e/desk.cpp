// Small X requests the desktop end-to-end cases need and no installed tool makes:
//   desk window X Y W H RRGGBB   maps a plain window of that colour, prints its
//                                id and keeps it until killed
//   desk saver-timeout SECONDS   sets the server's own screen-saver timeout
//   desk saver-state             prints "on" when the server's screen saver
//                                is active, "off" otherwise
//   desk xft-dpi DPI             sets Xft.dpi in the screen's resources, as
//                                a desktop's scaling setting does
//   desk monitor NAME X Y W H [primary]
//                                adds a monitor of that place (RandR 1.5), as
//                                plugging one in does; "primary" makes it the
//                                screen's first output's monitor and primary
//   desk monitor-off NAME        takes it away again
//   desk motion X Y              moves the pointer there as a mouse would,
//                                through the server's test extension
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "desk: no display\n");
    return 1;
  }
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "window" && argc == 7) {
    const unsigned long colour = std::strtoul(argv[6], nullptr, 16);
    XSetWindowAttributes a{};
    a.background_pixel = colour;
    a.override_redirect = True;
    const Window w =
        XCreateWindow(d, DefaultRootWindow(d), std::atoi(argv[2]), std::atoi(argv[3]),
                      std::atoi(argv[4]), std::atoi(argv[5]), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
    XMapRaised(d, w);
    XSync(d, False);
    std::printf("0x%lx\n", w);
    std::fflush(stdout);
    for (;;) pause();
  }
  if (what == "saver-timeout" && argc == 3) {
    XSetScreenSaver(d, std::atoi(argv[2]), 0, PreferBlanking, AllowExposures);
    XSync(d, False);
    return 0;
  }
  if (what == "saver-state" && argc == 2) {
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info || !XScreenSaverQueryInfo(d, DefaultRootWindow(d), info)) return 1;
    std::printf("%s\n", info->state == ScreenSaverOn ? "on" : "off");
    return 0;
  }
  if (what == "xft-dpi" && argc == 3) {
    const std::string resources = std::string("Xft.dpi:\t") + argv[2] + "\n";
    XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    XSync(d, False);
    return 0;
  }
  if (what == "monitor" && (argc == 7 || argc == 8)) {
    const bool primary = argc == 8 && std::string(argv[7]) == "primary";
    XRRMonitorInfo* m = XRRAllocateMonitor(d, primary ? 1 : 0);
    m->name = XInternAtom(d, argv[2], False);
    m->x = std::atoi(argv[3]);
    m->y = std::atoi(argv[4]);
    m->width = std::atoi(argv[5]);
    m->height = std::atoi(argv[6]);
    m->mwidth = m->width / 4;
    m->mheight = m->height / 4;
    if (primary) {
      XRRScreenResources* res = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
      if (!res || res->noutput < 1) return 1;
      m->outputs[0] = res->outputs[0];
      m->primary = True;
      XRRFreeScreenResources(res);
    }
    XRRSetMonitor(d, DefaultRootWindow(d), m);
    XSync(d, False);
    return 0;
  }
  if (what == "monitor-off" && argc == 3) {
    XRRDeleteMonitor(d, DefaultRootWindow(d), XInternAtom(d, argv[2], False));
    XSync(d, False);
    return 0;
  }
  if (what == "motion" && argc == 4) {
    XTestFakeMotionEvent(d, -1, std::atoi(argv[2]), std::atoi(argv[3]), CurrentTime);
    XSync(d, False);
    return 0;
  }
  std::fprintf(stderr,
               "usage: desk window X Y W H RRGGBB | saver-timeout SECONDS | saver-state | xft-dpi "
               "DPI | monitor NAME X Y W H [primary] | monitor-off NAME | motion X Y\n");
  return 2;
}
