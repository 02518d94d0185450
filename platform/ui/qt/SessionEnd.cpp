// A socket notifier on the signal pipe, and one exit handler registered once.
#include "platform/ui/SessionEnd.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>

#include "platform/os/SessionSignals.h"
#include "platform/ui/SessionEndHandlers.h"
#include "platform/ui/SessionInhibit.h"

namespace {

// Belongs to the application object and goes with it.
QPointer<QSocketNotifier> g_notifier;

void RunAtExit() {
  if (RunSessionExitHandler()) {
    // The toolkit ends the process from inside its event loop, with the
    // application and its fonts still up: their clean-up was written for an
    // orderly end and has no display left to work with. What mattered is
    // written; the process ends here, as the toolkit asked, with status 1.
    std::fflush(nullptr);
    _exit(1);
  }
  // A bus thread that never came back would hold up the libraries' own
  // clean-up; what mattered is done.
  if (SessionInhibitStuck()) _exit(1);
}

}  // namespace

void WatchSessionEnd(std::function<void()> onSignal, std::function<void()> atExit) {
  static const bool registered = std::atexit(RunAtExit) == 0;
  (void)registered;
  HoldSessionEndHandlers(std::move(onSignal), std::move(atExit));
  const int fd = InstallSessionEndSignals();
  if (fd < 0 || g_notifier || !QCoreApplication::instance()) return;
  g_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier,
                   [] { RunSessionEndSignalsTaken(); });
}

void StopWatchingSessionEnd() { DropSessionEndHandlers(); }
