// Process-wide run state, the run-mode decision and the paths derived from
// the program file.
#include "settings/RunMode.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/os/FolderTree.h"
#include "platform/os/IniFile.h"
#include "platform/os/NameRules.h"
#include "platform/os/Runtime.h"
#include "platform/os/SettingsPlaces.h"
#include "platform/os/StringList.h"
#include "settings/SettingsKeys.h"

// Turns the program's path, the environment and the command line into the decisions a start needs:
// settings file, picture folder, run mode, host window and display platform. The three globals are
// only defined here; no function below reads or sets them, so callers pass in what matters, such
// as screenSaverMode or hosted. The path helpers feed both the settings-file choice and the
// picture-folder choices. ChooseHostWindow and ChooseDisplay get environment values as parameters
// and report trouble in the Error of their result, which the caller has to check.
bool ScreenSaverMode = false;
std::string IniFileName;
bool HostedMode = false;

std::string ProgramIniFileName() { return ChangeFileExt(ParamStr(0), ".ini"); }

std::string ProgramFolder() { return ExtractFilePath(ParamStr(0)); }

namespace {
// $XDG_CONFIG_HOME, or ~/.config.
std::string ConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // An empty or relative value is passed over, as the XDG rules ask.
  if (config != nullptr && config[0] == '/') return config;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config";
}

// The sample pictures an install puts beside the program's folder.
std::string SamplesFolder() { return ProgramFolder() + "../share/korvani/images"; }
}  // namespace

std::string UserIniFileName() { return UserSettingsFolder() + "/korvani.ini"; }

std::string DefaultIniFileName() {
  const std::string beside = ProgramIniFileName();
  std::string folder = ExtractFilePath(beside);
  // The system's program folders belong to the package system: settings
  // never go there (nor are taken from there), also when the superuser, who
  // could write them, runs the program.
  if (IsSystemProgramFolder(folder)) return UserIniFileName();
  if (PathTaken(beside)) return beside;
  // A program path without a folder part means the current directory, which the bare name in
  // beside refers to as well.
  if (folder.empty()) folder = ".";
  return FolderTakesNewFiles(folder) ? beside : UserIniFileName();
}

void MakeUserSettingsFolder() { MakePrivateFolders(UserSettingsFolder()); }
std::string DefaultPictureFolder() { return ProgramFolder() + "images"; }

std::string UserPicturesFolder() {
  const char* home = std::getenv("HOME");
  const std::string base = home != nullptr ? home : "";
  std::string folder;
  // The line xdg-user-dirs-update writes: XDG_PICTURES_DIR="$HOME/Photos".
  std::ifstream in(ConfigHome() + "/user-dirs.dirs");
  // The loop runs to the end of the file, so the last usable line wins, as it would in a shell.
  for (std::string line; std::getline(in, line);) {
    const std::string key = "XDG_PICTURES_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // With HOME=/home/ann, "$HOME/Photos" loses its first five characters and becomes
    // /home/ann/Photos.
    if (value.rfind("$HOME", 0) == 0) value = base + value.substr(5);
    if (!value.empty() && value[0] == '/') folder = value;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder.empty() || folder == base ? base + "/Pictures" : folder;
}

std::string UserDefaultPictureFolder() {
  const std::string pictures = UserPicturesFolder();
  TTreeListing first;
  // The walk ends at the first picture it finds.
  first.List(pictures + "/", kEveryPictureMask, TTreeLimits{64, 50000, 1});
  if (first.Count() > 0) return pictures;
  return DirectoryExists(SamplesFolder()) ? SamplesFolder() : DefaultPictureFolder();
}

bool TakesUserDefaultPictures(const std::string& iniFileName, const TIniFile& ini) {
  // The names are compared as text, so another spelling of the same path does not count as the
  // user's file.
  if (iniFileName != UserIniFileName()) return false;
  TStringList fotos;
  ini.ReadSectionValues(kFotosSection, fotos);
  return fotos.Count() == 0;
}

std::string HostedPictureFolder() {
  const std::string beside = DefaultPictureFolder();
  const std::string samples = SamplesFolder();
  // The order is the reverse of UserDefaultPictureFolder: here "images" goes before the samples.
  // With neither there, the result names a folder that does not exist.
  return !DirectoryExists(beside) && DirectoryExists(samples) ? samples : beside;
}

bool IsScreenSaverFile(const std::string& programFile) {
  return programFile.size() >= 3 &&
         SameFileNameText(programFile.substr(programFile.size() - 3), "SCR");
}

TRunMode ChooseRunMode(bool screenSaverMode, const std::vector<std::string>& args) {
  if (!screenSaverMode) return TRunMode::Show;
  if (args.empty() || args[0].empty() || !IsSwitchChar(args[0][0])) return TRunMode::None;
  // Any accepted switch character becomes "/", so the tests below need one spelling each.
  const std::string a = "/" + UpperCase(args[0].substr(1));
  if (a == "/S") return TRunMode::Show;
  if (a == "/P") return TRunMode::None;
  // Only the first two characters count, so "/c:1234" matches too, while "/S" and "/P" must match
  // whole.
  if (a.compare(0, 2, "/C") == 0) return TRunMode::Configure;
  return TRunMode::None;
}

namespace {

// A window id as X prints them: decimal, or hexadecimal after "0x"; never 0.
bool ParseWindowId(const std::string& text, unsigned long& id) {
  // strtoull would accept a sign and turn "-1" into a huge value.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  // Trailing text such as "12ab" leaves end short of the terminator; the upper limit keeps the
  // cast below lossless even where unsigned long has 32 bits.
  if (errno != 0 || end == text.c_str() || *end != '\0' || v == 0 || v > 0xFFFFFFFFull)
    return false;
  id = static_cast<unsigned long>(v);
  return true;
}

}  // namespace

uintptr_t ConfigureOwnerWindow(const std::vector<std::string>& args) {
  if (args.empty() || ChooseRunMode(true, {args[0]}) != TRunMode::Configure) return 0;
  // Configure guarantees two characters to cut. "/c:1234" leaves ":1234"; a plain "/c" leaves
  // nothing and takes the next argument, but "/c:" does not and gives 0.
  std::string text = args[0].substr(2);
  if (!text.empty() && text[0] == ':')
    text.erase(0, 1);
  else if (text.empty() && args.size() > 1)
    text = args[1];
  unsigned long id = 0;
  return ParseWindowId(text, id) ? id : 0;
}

THostWindowChoice ChooseHostWindow(const std::vector<std::string>& args,
                                   const char* xscreensaverWindow) {
  THostWindowChoice c;
  const bool fromEnv = xscreensaverWindow != nullptr && xscreensaverWindow[0] != '\0';
  std::string first = args.empty() ? std::string() : args[0];
  // "--root" becomes "-root"; a lone "--" stays as it is.
  if (first.size() > 2 && first.compare(0, 2, "--") == 0) first.erase(0, 1);
  std::string text;
  if (first == "-root" || (args.empty() && fromEnv)) {
    c.Hosted = true;
    // Only an explicit "-root" gets here, since a start without arguments needs the variable to
    // enter this branch.
    if (!fromEnv) {
      c.Root = true;
      return c;
    }
    text = xscreensaverWindow;
  } else if (first == "-window-id") {
    c.Hosted = true;
    if (args.size() < 2) {
      c.Error = "--window-id needs the id of a window";
      return c;
    }
    text = args[1];
  } else {
    return c;
  }
  // Hosted stays true and Window 0 on a bad id.
  if (!ParseWindowId(text, c.Window)) c.Error = "not a window id: \"" + text + "\"";
  return c;
}

TDisplayChoice ChooseDisplay(bool hosted, const char* display, const char* waylandDisplay,
                             const char* qtPlatform) {
  const auto set = [](const char* v) { return v != nullptr && v[0] != '\0'; };
  TDisplayChoice c;
  // Tested before qtPlatform, so a platform the user names cannot override X11 for a hosted show.
  if (hosted) {
    if (!set(display))
      c.Error =
          "--root and --window-id draw into an X11 window and need an X11 display "
          "(xscreensaver runs only there); DISPLAY is not set";
    else
      c.Platform = "xcb";
    return c;
  }
  if (set(qtPlatform)) return c;
  // Qt tries the listed platforms in order. With DISPLAY alone, both fields stay empty and Qt
  // chooses.
  if (set(waylandDisplay))
    c.Platform = "wayland;xcb";
  else if (!set(display))
    c.Error = "no display to show pictures on (neither WAYLAND_DISPLAY nor DISPLAY is set)";
  return c;
}
