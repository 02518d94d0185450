// Program entry: refuses a second copy, picks the run mode from the program
// file's name and the command line, creates the windows of that mode in their
// fixed order and runs the event loop.
//
// Run modes: a program file whose name ends in "SCR" is a screen saver and
// honours "/S" (show), "/P" (preview: ends at once) and "/C..." (preferences
// alone); any other name runs the normal show, whose arguments name the
// settings file. "--root" and "--window-id ID" (or a screen saver's
// XSCREENSAVER_WINDOW) draw the show inside a window another program owns.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/InstanceLock.h"
#include "platform/os/Runtime.h"
#include "platform/os/SessionBusProbe.h"
#include "platform/ui/Forms.h"
#include "platform/ui/HostWindow.h"
#include "platform/ui/SessionInhibit.h"
#include "settings/OwnKeys.h"
#include "settings/PreferencesDialog.h"
#include "settings/RunMode.h"
#include "show/FirstPicture.h"
#include "show/GoToDialog.h"
#include "show/PasswordPrompt.h"
#include "show/PicturePreparer.h"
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

// The usage text: what is started how, which settings file a start without
// an argument uses, the keys of the show and the settings file's keys.
void PrintUsage() {
  std::printf(
      "Usage: korvani [SETTINGS-FILE]\n"
      "       korvani.SCR /s | /p | /c\n"
      "       korvani --root | --window-id ID\n"
      "       korvani --help | --version\n"
      "\n"
      "Shows pictures full screen, one after another, each brought on screen by an\n"
      "animated transition; also a screen saver.\n"
      "\n"
      "All arguments, joined with single blanks, name the settings file. Without one\n"
      "it is %s\n"
      "(korvani.ini beside the program when it is there or can be made there, else\n"
      "the user's own file, the one the desktop launcher korvani-desktop uses).\n"
      "A program file whose name ends in SCR is a screen saver: /s shows until input,\n"
      "/p ends at once, /c opens the preferences; its settings file is the .ini\n"
      "beside it, so a link %s shares the user's file.\n"
      "--root (xscreensaver's window in XSCREENSAVER_WINDOW, else the root window)\n"
      "and --window-id ID draw the show inside that window, for xscreensaver: the\n"
      "user's own settings, cycling on, no input, nothing written; SIGTERM ends it.\n"
      "\n"
      "Keys: Esc ends the show; Right or Page Down next picture; Left or Page Up\n"
      "previous; Home first picture; Enter a random one; Up and Down cycle time;\n"
      "Space automatic on or off; Insert go to a picture number. The right mouse\n"
      "button opens the menu.\n"
      "\n"
      "Settings file keys:\n"
      "  [SoortOverloop] FileFilter (patterns, \";\" between), Automatisch, Spiegelen,\n"
      "                  WillekeurigeVolgorde, FotoPassendMaken, FotonaamTonen (0 or 1),\n"
      "                  Overloop (random, sequential, fullscreen, crumble, diashow,\n"
      "                  zooming, irishcross), Soorten (alles: 32 effects, else 24)\n"
      "  [Timers]        FotoBlijfTimer (seconds a picture stays, 0 to 99)\n"
      "  [Fotos]         f0 (the picture folder) or f1, f2, ... (picture files)\n"
      "  [Background]    Image, ImagePosition (-1 tiled, 0 centred, 1 stretched), Color\n"
      "  [Configuration] WayOut (exit password, stored hashed), ActiveTabsheet\n",
      DefaultIniFileName().c_str(), (ExtractFilePath(UserIniFileName()) + "korvani.SCR").c_str());
  std::printf("  [%s]\n", kKorvaniSection);
  for (const TOwnKey& key : kOwnKeys)
    std::printf("    %s (0 or 1, default %d): %s\n", key.Name, key.Default ? 1 : 0, key.Meaning);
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
  // Only as the one argument: a settings path of several words may hold "-h".
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage();
    return 0;
  }
  std::vector<std::string> args;
  for (int i = 1; i <= ParamCount(); ++i) args.push_back(ParamStr(i));
  const THostWindowChoice host = ChooseHostWindow(args, std::getenv("XSCREENSAVER_WINDOW"));
  // A start with nothing to show ("/P", no or another argument to a screen
  // saver) ends at once whatever the display, as it does with one.
  ScreenSaverMode = !host.Hosted && IsScreenSaverFile(ParamStr(0));
  const TRunMode mode = ChooseRunMode(ScreenSaverMode, args);
  if (mode == TRunMode::None) return 0;

  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
      !std::getenv("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "korvani: no display to show pictures on (DISPLAY is not set)\n");
    return 1;
  }
  // A show started from a terminal or an idle daemon prints nothing: the
  // toolkit's own diagnostics (a missing runtime folder, font fallbacks) are
  // off unless the user asks for them with rules of their own.
  setenv("QT_LOGGING_RULES", "*=false", 0);
  // A session bus that hangs would hold the toolkit's start for half a minute.
  ProbeSessionBus(1500);

  if (host.Hosted) {
    const int status = RunHosted(host);
    if (SessionInhibitStuck()) _exit(status);
    return status;
  }

  // A running copy's show window holds the lock: end silently.
  if (ShowLockHeldByOther()) return 0;

  // The first picture is decoded while the toolkit starts and the window
  // opens; the show window's load step takes it when it is the same file.
  if (mode == TRunMode::Show && TPicturePreparer::Enabled) {
    TShowLoadOptions options;
    if (const std::string first = FirstPictureGuess(&options); !first.empty()) {
      EarlyPreparer() = std::make_unique<TPicturePreparer>();
      EarlyPreparer()->Want(first, "", options);
    }
  }

  {
    TApplication app;
    if (mode == TRunMode::Show) {
      // Taken before the window exists, so two copies started together cannot
      // both open a show.
      if (!AcquireShowLock()) {
        // Another copy: silence. A lock that cannot be used safely (a folder
        // another user planted): the show does not start, and says why.
        if (ShowLockProblem().empty()) return 0;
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
