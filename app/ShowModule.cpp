// The show's toolkit half: the windows of the run mode in their fixed order
// and the event loop. The program loads it once the first picture is
// decoding (see Korvani.cpp).
#include "app/ShowModule.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/os/InstanceLock.h"
#include "platform/ui/Forms.h"
#include "platform/ui/HostWindow.h"
#include "platform/ui/SessionInhibit.h"
#include "settings/PreferencesDialog.h"
#include "settings/RunMode.h"
#include "show/GoToDialog.h"
#include "show/PasswordPrompt.h"
#include "show/ShowWindow.h"
#include "transition/TransitionWindow.h"

namespace {

// A show inside another program's window: the user's own settings, read
// only; two such shows (a preview beside the real one) may run at once, so
// no instance lock is taken.
int RunHosted(const THostWindowChoice& host) {
  if (!host.Error.empty()) {
    std::fprintf(stderr, "korvani: %s\n", host.Error.c_str());
    return 1;
  }
  TApplication app;
  std::string error;
  if (!AttachHostWindow(host.Root, host.Window, error)) {
    std::fprintf(stderr, "korvani: %s\n", error.c_str());
    return 1;
  }
  HostedMode = true;
  Application->CreateForm(Form1);
  Application->CreateForm(FotoOverloopForm);
  app.Run();
  return 0;
}

void CreateShowWindows() {
  Application->CreateForm(Form1);
  Application->CreateForm(FotoOverloopForm);
  GoToDialog.SetOffered(true);
  PasswordPrompt.SetOffered(true);
}

}  // namespace

extern "C" int KorvaniRunShow(TRunMode mode, const THostWindowChoice* chosen) {
  const THostWindowChoice& host = *chosen;
  if (host.Hosted) {
    const int status = RunHosted(host);
    if (SessionInhibitStuck()) _exit(status);
    return status;
  }

  {
    TApplication app;
    if (mode == TRunMode::Show) {
      // Taken before the window exists, so two copies started together cannot
      // both open a show.
      if (!AcquireShowLock()) {
        // Another copy on this display, started at the same moment: it
        // shows, this one ends. A lock that cannot be used safely (a folder
        // another user planted): the show does not start, and says why.
        if (ShowLockProblem().empty()) {
          std::fprintf(stderr, "%s\n", ShowRunningMessage().c_str());
          return 0;
        }
        std::fprintf(stderr, "korvani: %s; the show does not start\n", ShowLockProblem().c_str());
        return 1;
      }
      CreateShowWindows();
    } else {
      Application->CreateForm(Form2);
      Application->CreateForm(FotoOverloopForm);
    }
    app.Run();
  }
  // The settings are written; a session bus that never answered would hold
  // up the libraries' clean-up at exit.
  if (SessionInhibitStuck()) _exit(0);
  return 0;
}
