// Program entry on Windows: korvani.scr is the show and the screen saver in
// one static program. The run mode comes from the program file's name and
// the command line as Windows gives it to a screen saver: "/s" shows until
// input, "/c" (or "/c:HWND", the dialog then belonging to that window) opens
// the preferences, "/p HWND" (the preview in the control panel) and a start
// without an argument end at once.
#include <windows.h>
// After the base header of the system, which it needs.
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ShowModule.h"
#include "platform/os/Runtime.h"
#include "platform/os/win32/WideText.h"
#include "platform/ui/win32/Win32Support.h"
#include "settings/RunMode.h"
#include "show/FirstPicture.h"
#include "show/PicturePreparer.h"

namespace {

// The arguments as UTF-8, without the program's own name.
std::vector<std::string> Arguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return args;
  for (int i = 1; i < count; ++i) args.push_back(Utf8(wide[i], wcslen(wide[i])));
  LocalFree(wide);
  return args;
}

}  // namespace

int main() {
  const std::vector<std::string> args = Arguments();
  SetCommandLine(RunningProgramFile(), args);
  ScreenSaverMode = IsScreenSaverFile(ParamStr(0));
  const TRunMode mode = ChooseRunMode(ScreenSaverMode, args);
  if (mode == TRunMode::None) return 0;
  if (mode == TRunMode::Configure) {
    const HWND owner = reinterpret_cast<HWND>(ConfigureOwnerWindow(args));
    if (owner && IsWindow(owner)) ui_win32::SetOwnerWindow(owner);
  }
  // The first picture is decoded while the windows are made; the show
  // window's load step takes it when it is the same file.
  if (mode == TRunMode::Show && TPicturePreparer::Enabled) {
    TShowLoadOptions options;
    if (const std::string first = FirstPictureGuess(&options); !first.empty()) {
      EarlyPreparer() = std::make_unique<TPicturePreparer>();
      EarlyPreparer()->Want(first, "", options);
    }
  }
  const THostWindowChoice notHosted;
  return KorvaniRunShow(mode, &notHosted);
}
