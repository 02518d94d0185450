// The host window is looked at and watched on an Xlib connection of our own,
// so that its destruction reaches us as an event even while Qt is busy, and
// errors about it (it may go at any moment) never touch Qt's connection.
#include "platform/ui/HostWindow.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "platform/os/SessionSignals.h"
#include "platform/ui/Forms.h"
#include "platform/ui/qt/QtSupport.h"

#ifdef KORVANI_HAVE_XSS
#include <X11/Xlib.h>
#endif

namespace {

unsigned long g_host = 0;

#ifdef KORVANI_HAVE_XSS
Display* g_dpy = nullptr;
int g_errors = 0;

// Errors on our connection are about a window that may be gone: counted, and
// never the end of the process as Xlib's default would have it.
int CountError(Display*, XErrorEvent*) {
  ++g_errors;
  return 0;
}

[[noreturn]] void HostGone() {
  // A host ending the show sends SIGTERM and takes its window away at about
  // the same moment; that is the ordinary end, not a fault.
  for (int i = 0; i < 20 && !SessionEndSignalled(); ++i) usleep(10000);
  if (SessionEndSignalled()) std::_Exit(0);
  std::fprintf(stderr, "korvani: the window 0x%lx to draw in was destroyed\n", g_host);
  std::fflush(stderr);
  std::_Exit(1);
}

void DrainHostEvents() {
  while (XPending(g_dpy) > 0) {
    XEvent ev;
    XNextEvent(g_dpy, &ev);
    if (ev.type == DestroyNotify && ev.xdestroywindow.window == g_host) HostGone();
  }
}
#endif

}  // namespace

bool AttachHostWindow(bool root, unsigned long window, std::string& error) {
#ifdef KORVANI_HAVE_XSS
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    error = "cannot open the display to find the window in";
    return false;
  }
  XSetErrorHandler(CountError);
  if (root) window = DefaultRootWindow(dpy);
  XWindowAttributes attrs{};
  g_errors = 0;
  const Status ok = XGetWindowAttributes(dpy, window, &attrs);
  if (!ok || g_errors != 0 || attrs.width <= 0 || attrs.height <= 0) {
    char text[96];
    std::snprintf(text, sizeof text, "there is no window 0x%lx on the display", window);
    error = text;
    XCloseDisplay(dpy);
    return false;
  }
  XSelectInput(dpy, window, StructureNotifyMask);
  XSync(dpy, False);
  if (g_errors != 0) {
    char text[96];
    std::snprintf(text, sizeof text, "the window 0x%lx went away", window);
    error = text;
    XCloseDisplay(dpy);
    return false;
  }
  g_dpy = dpy;
  g_host = window;
  SetScreenSizeOverride(attrs.width, attrs.height);
  return true;
#else
  (void)root;
  (void)window;
  error = "this build cannot draw into another program's window";
  return false;
#endif
}

unsigned long HostWindowId() { return g_host; }

void EmbedInHostWindow(QWidget* w) {
  if (!g_host || !w) return;
#ifdef KORVANI_HAVE_XSS
  static QSocketNotifier* watch = nullptr;
  if (!watch) {
    watch = new QSocketNotifier(ConnectionNumber(g_dpy), QSocketNotifier::Read, w);
    QObject::connect(watch, &QSocketNotifier::activated, w, [] { DrainHostEvents(); });
  }
  QWindow* host = QWindow::fromWinId(static_cast<WId>(g_host));
  w->setAttribute(Qt::WA_NativeWindow);
  w->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                    Qt::WindowDoesNotAcceptFocus);
  w->winId();
  w->windowHandle()->setFlags(w->windowHandle()->flags() | Qt::WindowTransparentForInput);
  w->windowHandle()->setParent(host);
  const qreal r = w->devicePixelRatioF();
  w->setGeometry(0, 0, qRound(ScreenWidthPixels() / r), qRound(ScreenHeightPixels() / r));
  w->show();
  DrainHostEvents();
#endif
}
