// A socket notifier on the signal pipe, and one exit handler registered once.
#include "platform/ui/SessionEnd.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/os/SessionSignals.h"
#include "platform/ui/Forms.h"
#include "platform/ui/SessionInhibit.h"

namespace {

std::function<void()> g_onSignal;
std::function<void()> g_atExit;
// Belongs to the application object and goes with it.
QPointer<QSocketNotifier> g_notifier;

void RunAtExit() {
  auto f = std::move(g_atExit);
  g_atExit = nullptr;
  if (f) {
    // The display is gone: standard error is the one place left to report to.
    try {
      f();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "korvani: %s\n", e.what());
    } catch (...) {
    }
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
  g_onSignal = std::move(onSignal);
  g_atExit = std::move(atExit);
  const int fd = InstallSessionEndSignals();
  if (fd < 0 || g_notifier || !QCoreApplication::instance()) return;
  g_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier, [] {
    bool any = false;
    while (TakeSessionEndSignal() != 0) any = true;
    if (any) Dispatch(g_onSignal);
  });
}

void StopWatchingSessionEnd() {
  g_onSignal = nullptr;
  g_atExit = nullptr;
}
