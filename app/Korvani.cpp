// Program entry: refuses a second copy, picks the run mode from the program
// file's name and the command line, creates the windows of that mode in their
// fixed order and runs the event loop.
//
// Run modes: a program file whose name ends in "SCR" is a screen saver and
// honours "/S" (show), "/P" (preview: ends at once) and "/C..." (preferences
// alone); any other name runs the normal show, whose arguments name the
// settings file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/InstanceLock.h"
#include "platform/os/Runtime.h"
#include "platform/ui/Forms.h"
#include "settings/RunMode.h"
#include "settings/PreferencesDialog.h"
#include "show/ShowWindow.h"
#include "show/GoToDialog.h"
#include "show/PasswordPrompt.h"
#include "transition/TransitionWindow.h"

namespace {

void CreateShowWindows() {
  Application->CreateForm(Form1);
  Application->CreateForm(FotoOverloopForm);
  Application->CreateForm(frmGaNaarFotoNummer);
  Application->CreateForm(frmPassword);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("korvani 0.1\n");
      return 0;
    }
  }
  SetCommandLine(argc, argv);
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "korvani: no display to show pictures on (DISPLAY is not set)\n");
    return 1;
  }

  // A running copy's show window holds the lock: end silently.
  if (ShowLockHeldByOther()) return 0;

  ScreenSaverMode = IsScreenSaverFile(ParamStr(0));
  std::vector<std::string> args;
  for (int i = 1; i <= ParamCount(); ++i) args.push_back(ParamStr(i));
  const TRunMode mode = ChooseRunMode(ScreenSaverMode, args);
  if (mode == TRunMode::None) return 0;

  // A show started from a terminal or an idle daemon prints nothing: the
  // toolkit's own diagnostics (a missing runtime folder, font fallbacks) are
  // off unless the user asks for them with rules of their own.
  setenv("QT_LOGGING_RULES", "*=false", 0);
  TApplication app;
  if (mode == TRunMode::Show) {
    // Taken before the window exists, so two copies started together cannot
    // both open a show.
    if (!AcquireShowLock()) return 0;
    CreateShowWindows();
  } else {
    Application->CreateForm(Form2);
    Application->CreateForm(FotoOverloopForm);
  }
  app.Run();
  return 0;
}
