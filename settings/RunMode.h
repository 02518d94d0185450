// Process-wide run state, the run-mode decision and the paths derived from
// the program file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TIniFile;

// The program file's name ends in "SCR": the program runs as a screen saver.
extern bool ScreenSaverMode;
// The settings file of the show window.
extern std::string IniFileName;

// The show runs inside a window another program owns (a screen saver's):
// no cursor, no input of its own, no settings written.
extern bool HostedMode;

// The program file's path with ".ini" for its extension.
std::string ProgramIniFileName();
// The program file's folder, ending in "/".
std::string ProgramFolder();
// The user's own settings file, shared by the desktop launcher, an installed
// program started without an argument and a korvani.SCR link beside it:
// korvani/korvani.ini in $XDG_CONFIG_HOME, or in ~/.config.
std::string UserIniFileName();
// The settings file of a normal run without an argument: the file beside the
// program when it is there (writable or not) or could be made there; the
// user's own file when neither holds, and always for a program in the
// system's program folders (/usr/bin, /usr/local/bin, /bin), whoever runs it.
std::string DefaultIniFileName();
// Makes the folder of the user's own settings file (private to the user), so
// that the first write of a new file can succeed; errors are left to that write.
void MakeUserSettingsFolder();
// The pictures of a settings file that names none: "images" beside the
// program. The show lists it and the preferences dialog offers it.
std::string DefaultPictureFolder();
// Every kind of picture the show reads, as patterns of names; the user's own
// settings file lists them when it names no pictures (as the desktop
// launcher's first start writes them).
inline constexpr char kEveryPictureMask[] =
    "*.jpg;*.jpeg;*.png;*.webp;*.heic;*.heif;*.avif;*.gif;*.tif;*.tiff;*.bmp";
// The user's pictures folder: XDG_PICTURES_DIR of user-dirs.dirs, else
// ~/Pictures (also when that names the home folder itself).
std::string UserPicturesFolder();
// The pictures of the user's own settings file when it names none, whichever
// program made it: the user's pictures folder when a picture lies somewhere
// below it (hidden folders passed over), else the samples an install puts
// beside the program's folder (share/korvani/images), else the default
// folder. Looked at again at every call, so photos added later are found.
std::string UserDefaultPictureFolder();
// The settings file is the user's own and its [Fotos] names no picture: it
// stands for UserDefaultPictureFolder(), with every kind of picture
// (kEveryPictureMask) and the tree below it unless the file says otherwise.
bool TakesUserDefaultPictures(const std::string& iniFileName, const TIniFile& ini);
// The pictures of a hosted show whose settings file names none: the default
// folder when it is there, else the samples an install puts beside the
// program's folder (share/korvani/images), so that a screen saver picked
// before the show was ever opened still shows pictures.
std::string HostedPictureFolder();

// A program file whose name ends in "SCR" is a screen saver (letter case
// counts where the file system tells names apart by it; on Windows
// "korvani.scr" is one).
bool IsScreenSaverFile(const std::string& programFile);

enum class TRunMode {
  Show,       // the show window and its companions (normal run, or "/S")
  Configure,  // the preferences dialog alone ("/C...")
  None,       // nothing to do: "/P", no argument or another one
};
// The mode of a start: in screen-saver mode the first argument, in any letter
// case, decides ("/s"; on Windows "-s" as well); otherwise it is always the
// show.
TRunMode ChooseRunMode(bool screenSaverMode, const std::vector<std::string>& args);

// The window a screen saver's "/c" names as the owner of its preferences
// dialog: "/c:HWND" or "/c HWND", the handle in decimal (as Windows writes
// it) or 0x hexadecimal; 0 when there is none or it is not a number.
uintptr_t ConfigureOwnerWindow(const std::vector<std::string>& args);

// A show hosted in another program's window: "--root" (the window in
// XSCREENSAVER_WINDOW, else the root window), "--window-id ID" (decimal or
// 0x hexadecimal), or no argument at all while XSCREENSAVER_WINDOW is set.
// One leading dash works as well as two, as screen-saver modules take them.
struct THostWindowChoice {
  bool Hosted = false;
  bool Root = false;         // the root window of the display
  unsigned long Window = 0;  // the window, when not Root
  std::string Error;         // what is wrong with the window named
};
THostWindowChoice ChooseHostWindow(const std::vector<std::string>& args,
                                   const char* xscreensaverWindow);

// The window system a start uses, from DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM as the environment has them (null or empty: unset). A
// toolkit platform the user names is kept. Otherwise Wayland is preferred
// where its display is named, X11 (XWayland too) taken where Qt has no
// Wayland platform; a hosted show draws into an X11 window, so it asks for
// X11 and fails with a one-line reason where there is none.
struct TDisplayChoice {
  std::string Platform;  // the QT_QPA_PLATFORM to set; empty: leave it
  std::string Error;     // why the start cannot go on
};
TDisplayChoice ChooseDisplay(bool hosted, const char* display, const char* waylandDisplay,
                             const char* qtPlatform);
