// Program entry: picks the run mode from the program file's name and the
// command line, ends at once when a running copy holds the show, starts
// decoding the first picture, then loads the toolkit half of the show
// (ShowModule.cpp) and hands over to it. The toolkit's libraries take longer
// to load than the settings and the folder take to read, so the decode runs
// while they load; this half links no toolkit at all.
//
// Run modes: a program file whose name ends in "SCR" is a screen saver and
// honours "/S" (show), "/P" (preview: ends at once) and "/C..." (preferences
// alone); any other name runs the normal show, whose arguments name the
// settings file. "--root" and "--window-id ID" (or a screen saver's
// XSCREENSAVER_WINDOW) draw the show inside a window another program owns.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ShowModule.h"
#include "platform/os/InstanceLock.h"
#include "platform/os/Module.h"
#include "platform/os/Runtime.h"
#include "platform/os/SessionBusProbe.h"
#include "platform/raster/Bands.h"
#include "platform/raster/Bitmap.h"
#include "platform/ui/Monitors.h"
#include "platform/ui/x11/X11Desktop.h"
#include "settings/OwnKeys.h"
#include "settings/RunMode.h"
#include "show/FirstPicture.h"
#include "show/PicturePreparer.h"

namespace {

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
      "the user's own file, the one the desktop launcher korvani-desktop uses; an\n"
      "installed program, in /usr/bin, /usr/local/bin or /bin, always uses that).\n"
      "A program file whose name ends in SCR is a screen saver: /s shows until input,\n"
      "/p ends at once, /c opens the preferences; its settings file is the .ini\n"
      "beside it, so a link %s shares the user's file; an\n"
      "installed one, or one whose folder holds none and takes none, uses the user's.\n"
      "A user's file that names no pictures shows the pictures folder when a picture\n"
      "lies below it, else the installed samples, looking again at each start.\n"
      "--root (xscreensaver's window in XSCREENSAVER_WINDOW, else the root window)\n"
      "and --window-id ID draw the show inside that window, for xscreensaver: the\n"
      "user's own settings, cycling on, no input, nothing written; SIGTERM ends it.\n"
      "\n"
      "Display: Wayland where WAYLAND_DISPLAY is set (with Qt's Wayland platform,\n"
      "package qt6-wayland; else X11 through XWayland), otherwise X11 (DISPLAY).\n"
      "QT_QPA_PLATFORM=xcb asks for X11. --root and --window-id need X11.\n"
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

// The show's module where the package puts it beside the program, beside
// the program itself (a build folder), or where it is installed (a copy of
// the installed program elsewhere, for a settings file of its own).
int RunShowModule(TRunMode mode, const THostWindowChoice& host) {
  // The loaded file, not ParamStr(0): a link named korvani.SCR may lie in
  // another folder than the program.
  std::string folder = ExtractFilePath(RunningProgramFile());
  if (folder.empty()) folder = "./";
  std::string tried;
  const std::vector<std::string> candidates{
      folder + "../" KORVANI_MODULE_DIR "/" KORVANI_MODULE_FILE, folder + KORVANI_MODULE_FILE,
      KORVANI_INSTALL_PREFIX "/" KORVANI_MODULE_DIR "/" KORVANI_MODULE_FILE,
      "/usr/" KORVANI_MODULE_DIR "/" KORVANI_MODULE_FILE};
  for (const std::string& path : candidates) {
    std::error_code missing;
    if (!std::filesystem::exists(path, missing)) continue;
    if (void* module = OpenModule(path, tried)) {
      auto* run = reinterpret_cast<TRunShow*>(ModuleEntry(module, kRunShowName));
      if (run) return run(mode, &host);
      tried = path;
    }
    break;
  }
  std::fprintf(stderr, "korvani: the show cannot be loaded: %s\n",
               tried.empty() ? ("no " KORVANI_MODULE_FILE " in " + folder).c_str() : tried.c_str());
  return 1;
}

// The show window's bounds where they are known before the toolkit loads: on
// an X server the show takes its primary monitor from the server's own
// monitor list, asked here the same way. Elsewhere (Wayland, a server that
// answers neither RandR nor Xinerama) empty: the toolkit's screens decide.
TRect EarlyPrimaryMonitor() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* display = std::getenv("DISPLAY");
  const bool x11 = platform && platform[0] ? std::strcmp(platform, "xcb") == 0
                                           : display != nullptr && display[0] != '\0';
  if (!x11) return {};
  const std::vector<TMonitor> monitors = QueryXMonitors();
  return monitors.empty() ? TRect{} : PrimaryMonitorBounds(monitors, TRect{});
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

  const TDisplayChoice display =
      ChooseDisplay(host.Hosted, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                    std::getenv("QT_QPA_PLATFORM"));
  if (!display.Error.empty()) {
    std::fprintf(stderr, "korvani: %s\n", display.Error.c_str());
    return 1;
  }
  if (!display.Platform.empty()) setenv("QT_QPA_PLATFORM", display.Platform.c_str(), 1);
  // A show started from a terminal or an idle daemon prints nothing: the
  // toolkit's own diagnostics (a missing runtime folder, font fallbacks) are
  // off unless the user asks for them with rules of their own.
  setenv("QT_LOGGING_RULES", "*=false", 0);
  // A session bus that hangs would hold the toolkit's start for half a minute.
  ProbeSessionBus(1500);

  // A running copy's show window on this display holds the lock: end, and
  // say why on standard error only.
  if (!host.Hosted && ShowLockHeldByOther()) {
    std::fprintf(stderr, "%s\n", ShowRunningMessage().c_str());
    return 0;
  }

  // The first picture is decoded while the toolkit loads and the window
  // opens; the show window's load step takes it when it is the same file.
  if (!host.Hosted && mode == TRunMode::Show && TPicturePreparer::Enabled) {
    TShowLoadOptions options;
    // Known now, the screen's size lets the first picture be decoded at the
    // size it is shown at, and the screen surfaces be made beside it.
    const TRect screen = EarlyPrimaryMonitor();
    const int32_t screenW = screen.Right - screen.Left, screenH = screen.Bottom - screen.Top;
    if (const std::string first = FirstPictureGuess(&options, screenW, screenH); !first.empty()) {
      EarlyPreparer() = std::make_unique<TPicturePreparer>();
      EarlyPreparer()->Want(first, "", options);
      // Its decode's bands run on threads made now (see MakeBandThreads).
      MakeBandThreads();
      if (screenW > 0 && screenH > 0)
        KeepStorageFor(static_cast<size_t>(screenW) * static_cast<size_t>(screenH),
                       kScreenSurfacesMadeAhead);
    }
  }
  return RunShowModule(mode, host);
}
